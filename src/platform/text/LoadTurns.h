// The turns of work that may wait on files for as long as their file
// system does: how many hold threads in each place, and the work waiting for
// a turn. A turn counts against its mount and, when it names one, against a
// place within it (a folder); work waits while either is full, and is let
// go newest first (the files a person looks at now) as the turns of its
// mount end, so that work of other mounts, or of other places of the same
// mount, never waits behind it.
//
// Not thread-safe: its owner locks.
#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class LoadTurns
{
public:
    struct Turn
    {
        QString mount;
        int mountLimit = 1;
        QString place; // empty: the mount alone
        int placeLimit = 1;
    };

    // Takes the turn when both its mount and its place have room.
    bool take(const Turn &turn);
    // Keeps `work` until the turn can be taken.
    void wait(const Turn &turn, std::function<void()> work);
    // Ends `turn`: the newest waiting work of its mount that now has room,
    // its turn taken, else none.
    std::function<void()> release(const Turn &turn);

private:
    bool hasRoom(const Turn &turn) const;

    struct Waiting
    {
        Turn turn;
        std::function<void()> work;
    };
    QHash<QString, int> m_mounts;
    QHash<QString, int> m_places;
    QHash<QString, std::vector<Waiting>> m_waiting; // by mount, the newest last
};
