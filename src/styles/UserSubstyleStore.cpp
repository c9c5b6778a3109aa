#include "styles/UserSubstyleStore.h"

#include "fontfiles/AppFiles.h"
#include "platform/JsonFile.h"
#include "platform/StoreProblems.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace UserSubstyleStore {

QString file(const QString &folder)
{
    return (folder.isEmpty() ? AppFiles::directory() : folder) + QStringLiteral("/user-substyles.json");
}

namespace {

// The entries of the file's document; damaged when it is not a JSON object
// or some entry does not decode.
LoadResult decode(const QJsonDocument &document)
{
    LoadResult result;
    if (!document.isObject()) {
        result.damaged = true;
        return result;
    }
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        std::optional<UserSubstyleOverride> entry = UserSubstyleOverride::fromJson(it.value());
        if (entry) {
            if (!entry->isEmpty())
                result.overrides.insert(it.key(), std::move(*entry));
        } else {
            result.damaged = true;
        }
    }
    return result;
}

} // namespace

LoadResult load(const QString &folder)
{
    JsonFile::removeLeftovers(file(folder));
    const JsonFile::ReadResult read = JsonFile::read(file(folder), JsonFile::stateFileLimit);
    if (read.status == JsonFile::ReadResult::Status::Missing)
        return {};
    if (!read.ok()) {
        LoadResult result;
        result.damaged = true;
        result.error = read.error;
        return result;
    }
    LoadResult result = decode(read.document);
    if (result.damaged)
        result.error = QStringLiteral("it holds no readable corrections");
    return result;
}

void setAsideDamaged(const LoadResult &loaded, const QString &folder)
{
    if (!loaded.damaged)
        return;
    if (loaded.overrides.isEmpty())
        JsonFile::setAsideDamaged(file(folder), loaded.error);
    else
        save(loaded.overrides, folder); // sets the damaged file aside
}

void save(const Overrides &overrides, const QString &folder)
{
    QJsonObject root;
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        if (!it.value().isEmpty())
            root.insert(it.key(), it.value().toJson());
    }
    // The file is read again on every save (rather than trusting what the
    // last load found), which also protects a file that another writer, such
    // as the settings import, has put there meanwhile.
    const QString error = JsonFile::writeKeepingDamaged(
        file(folder), QJsonDocument(root).toJson(QJsonDocument::Compact), JsonFile::stateFileLimit,
        [](const QByteArray &old) { return !decode(QJsonDocument::fromJson(old)).damaged; });
    // Failed, the same corrections are saved again later; every change of
    // them saves anew.
    StoreProblems::instance().saveEnded(file(folder), error, [overrides, folder] {
        save(overrides, folder);
        return true;
    });
}

} // namespace UserSubstyleStore
