#include "fontfiles/BuiltInLibrary.h"

#include "fontfiles/AppFiles.h"
#include "platform/DataPaths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString BuiltInLibrary::rawValue() const
{
    switch (m_value) {
    case system: return QStringLiteral("system");
    case installed: return QStringLiteral("installed");
    case quillbin: return QStringLiteral("quillbin");
    }
    return QStringLiteral("system");
}

std::optional<BuiltInLibrary> BuiltInLibrary::fromRawValue(const QString &text)
{
    for (BuiltInLibrary l : allCases())
        if (l.rawValue() == text)
            return l;
    return std::nullopt;
}

const QList<BuiltInLibrary> &BuiltInLibrary::allCases()
{
    static const QList<BuiltInLibrary> cases{system, installed, quillbin};
    return cases;
}

QStringList BuiltInLibrary::roots() const
{
    switch (m_value) {
    case system:
        return {QStringLiteral("/usr/share/fonts")};
    case installed:
        // The user's font folder is the one fontconfig reads ($XDG_DATA_HOME/fonts,
        // normally ~/.local/share/fonts), so activation links and disabling agree with it.
        return {DataPaths::userFonts(), QStringLiteral("/usr/local/share/fonts")};
    case quillbin:
        // Inside the data folder, so it follows XDG_DATA_HOME with every
        // other file of ours.
        return {AppFiles::directory() + QStringLiteral("/collection")};
    }
    return {};
}

QString BuiltInLibrary::shownRoot() const
{
    const QString folder = roots().value(0);
    const QString home = QDir::homePath();
    if (folder.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + folder.mid(home.size());
    return folder;
}

bool BuiltInLibrary::existsOnDisk() const
{
    if (m_value != quillbin)
        return true;
    const QStringList paths = roots();
    return std::any_of(paths.cbegin(), paths.cend(), [](const QString &path) { return QFileInfo::exists(path); });
}
