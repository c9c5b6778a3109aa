// A sample of characters a face really covers, for icon and symbol faces in
// which ordinary text shows nothing: private use areas first, then the symbol
// and pictograph blocks, then Latin. Remembered per face, for the file the
// face was read from as it was then. Thread-safe.
#pragma once

#include <QString>

class Font;
struct FontRecord;

namespace GlyphSampler {

// Up to `limit` covered characters separated by single spaces (possibly
// empty). The first answer for a record id is kept and returned for that id
// from then on, whatever size, settings and limit are passed, as long as the
// font is of the same face as read (Font::faceKey()): a font of its file
// saved over since, or a stand-in, has its own answer, which takes the
// record's place.
QString sample(const FontRecord &record, const Font &font, int limit);

} // namespace GlyphSampler
