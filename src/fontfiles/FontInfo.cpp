#include "fontfiles/FontInfo.h"

#include "fontfiles/FaceLookup.h"
#include "fontfiles/FontRecord.h"
#include "platform/Tasks.h"
#include "platform/text/Font.h"

#include <QFileInfo>

#include <optional>

namespace {

constexpr double s_infoSize = 16;

struct NameRow
{
    FontNameId id;
    const char *label;
};

const NameRow s_rows[] = {
    {FontNameId::FullName, "Full name"},
    {FontNameId::PostScript, "PostScript name"},
    {FontNameId::Version, "Version"},
    {FontNameId::Designer, "Designer"},
    {FontNameId::Manufacturer, "Foundry"},
    {FontNameId::DesignerUrl, "Designer URL"},
    {FontNameId::VendorUrl, "Foundry URL"},
    {FontNameId::Copyright, "Copyright"},
    {FontNameId::Trademark, "Trademark"},
    {FontNameId::License, "License"},
    {FontNameId::LicenseUrl, "License URL"},
    {FontNameId::Description, "Description"},
};

} // namespace

FontInfo FontInfo::read(const FontRecord &record)
{
    // Opened here, on the calling thread: a pool thread that waited for the
    // main thread would hang the application's exit, which waits for the pool.
    const std::optional<Font> font = FaceLookup::open(record, s_infoSize);
    if (!font)
        return {};

    FontInfo info;
    for (const NameRow &row : s_rows) {
        const QString value = font->name(row.id);
        // Shown as stored; only a name with nothing but white space is left out.
        if (!value.trimmed().isEmpty())
            info.entries.append({QString::fromLatin1(row.label), value});
    }
    info.entries.append({QStringLiteral("Format"), QFileInfo(record.url).suffix().toUpper()});
    info.entries.append({QStringLiteral("File"), record.url});
    return info;
}

void FontInfo::read(const FontRecord &record, QObject *context, std::function<void(FontInfo)> done)
{
    Tasks::run(TaskPriority::UserInitiated, context, [record] { return read(record); }, std::move(done));
}
