/*
 * Maps the program's settings to the "Corvale" section of Corvale.config in the application
 * folder. The constructor fixes the folder and the file's path once. ReadInto fills a
 * TSettingsData key by key, falling back to the defaults below for absent keys. WriteFrom writes
 * each setting back as text, stopping at the first write that fails. ProfileFile does the file
 * access and ProfileValues the conversion between text and numbers or booleans.
 */
#include "app/ConfigFile.h"

#include <QDir>

#include "app/ProfileFile.h"
#include "app/ProfileValues.h"
#include "util/Settings.h"
#include "util/TextUtils.h"

namespace {

const QString ConfigFileName = QStringLiteral("Corvale.config");
const QString Section = QStringLiteral("Corvale");
const QString DefaultLogoInAppFolder = QStringLiteral("pictures/tidewell.gif");

const QString KeyPort = QStringLiteral("port");
const QString KeyLogo = QStringLiteral("logo");
const QString KeyCopy = QStringLiteral("Copy");
const QString KeyNoUpload = QStringLiteral("NoUpload");
const QString KeyNoModify = QStringLiteral("NoModify");
const QString KeySearchWithWildcards = QStringLiteral("SearchWithWildcards");

constexpr qint32 DefaultPort = 81;
constexpr bool DefaultLeaveCopy = true;
constexpr bool DefaultNoUpload = false;
constexpr bool DefaultNoModify = false;
constexpr bool DefaultSearchWithWildcards = false;

}  // namespace

// The folder gets "/" separators and loses a trailing slash, so path_ has no doubled separator;
// path_ is built from appFolder_, which therefore must be declared before it in the class.
ConfigFile::ConfigFile(const QString& appFolder)
    : appFolder_(WithoutTrailingSlash(QDir::fromNativeSeparators(appFolder))),
      path_(appFolder_ + QLatin1Char('/') + ConfigFileName)
{
}

QString ConfigFile::DefaultLogoPicture() const
{
    return appFolder_ + QLatin1Char('/') + DefaultLogoInAppFolder;
}

void ConfigFile::ReadInto(TSettingsData& settings) const
{
    // Each key is read from the file separately; an absent key gives no value.
    const auto read = [this](const QString& key) { return ProfileFile::readValue(path_, Section, key); };
    const auto readBool = [&read](const QString& key, bool defaultValue) {
        const std::optional<QString> text = read(key);
        // An absent key gives the default directly; present text goes to booleanFromText, which is
        // handed the same default.
        return text ? ProfileValues::booleanFromText(*text, defaultValue) : defaultValue;
    };

    const std::optional<QString> port = read(KeyPort);
    // The port works the same way: absent gives 81, and present text goes to integerFromText with
    // 81.
    settings.Port = port ? ProfileValues::integerFromText(*port, DefaultPort) : DefaultPort;
    // The default logo is a full path, appFolder_ + "/pictures/tidewell.gif", while a logo read
    // from the file is taken as written.
    settings.LogoPicture = read(KeyLogo).value_or(DefaultLogoPicture());
    settings.LeaveCopy = readBool(KeyCopy, DefaultLeaveCopy);
    settings.disableupload = readBool(KeyNoUpload, DefaultNoUpload);
    settings.disablemodify = readBool(KeyNoModify, DefaultNoModify);
    settings.SearchWithWildcards = readBool(KeySearchWithWildcards, DefaultSearchWithWildcards);
}

bool ConfigFile::WriteFrom(const TSettingsData& settings, QString& error) const
{
    // The list fixes the order of the writes, the logo first.
    const QList<std::pair<QString, QString>> values = {
        {KeyLogo, settings.LogoPicture},
        {KeyPort, QString::number(settings.Port)},
        {KeyCopy, ProfileValues::textOfBoolean(settings.LeaveCopy)},
        {KeyNoUpload, ProfileValues::textOfBoolean(settings.disableupload)},
        {KeyNoModify, ProfileValues::textOfBoolean(settings.disablemodify)},
        {KeySearchWithWildcards, ProfileValues::textOfBoolean(settings.SearchWithWildcards)},
    };
    for (const auto& [key, value] : values) {
        // The writes are not grouped: when a later key fails, the earlier ones stay written, and
        // error names the file.
        if (!ProfileFile::writeString(path_, Section, key, value)) {
            error = QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path_));
            return false;
        }
    }
    return true;
}
