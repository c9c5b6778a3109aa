// Internal to the text engine: one opened FreeType face read through our own
// pread stream, with its HarfBuzz face. Not thread-safe: its owner serialises
// every call (FontFile uses one on its own thread, Font behind its mutex).
#pragma once

#include "platform/text/FtLibrary.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct FT_FaceRec_;
struct FT_StreamRec_;
struct hb_face_t;
struct FtStreamState;

class FtFace
{
public:
    // A web font's decoded SFNT bytes, read-only and shared by every face
    // opened from them (on any thread); they live as long as the last such face.
    using Sfnt = std::shared_ptr<const QByteArray>;

    // The face `faceIndex` of `path` on the calling thread's library; null with
    // `error` set when it cannot be opened. A WOFF or WOFF2 file is read and
    // decoded whole; `decoded`, the decoded() of another face of the same
    // file, skips that and opens the face from those bytes.
    static std::unique_ptr<FtFace> open(const QString &path, long faceIndex, QString *error,
                                        const Sfnt &decoded = {});

    ~FtFace();
    FtFace(const FtFace &) = delete;
    FtFace &operator=(const FtFace &) = delete;

    FT_FaceRec_ *face() const { return m_face; }
    // The decoded web font this face reads; null for a face read from its
    // file through our stream.
    const Sfnt &decoded() const { return m_decoded; }
    FtLibrary &library() const { return *m_library; }
    // Made on first use: over the decoded bytes for a web font (HarfBuzz then
    // reads tables in place), else with hb_ft_face_create_referenced, which
    // copies each table HarfBuzz asks for out of FreeType's stream.
    hb_face_t *hbFace();

private:
    FtFace() = default;
    // Opens m_face from `decoded`; false with `error` set when FreeType refuses it.
    bool openDecoded(Sfnt decoded, long faceIndex, QString *error);

    std::shared_ptr<FtLibrary> m_library;
    std::unique_ptr<FtStreamState> m_state; // fd and read cache behind m_stream
    Sfnt m_decoded;                         // the SFNT of a WOFF or WOFF2 file
    std::unique_ptr<FT_StreamRec_> m_stream;
    FT_FaceRec_ *m_face = nullptr;
    hb_face_t *m_hbFace = nullptr;
};
