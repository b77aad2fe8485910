// Names and addresses that arrive inside rows and pushes from other devices:
// file names the sync and the media folder resolve, group ids that name a
// table, e-mail addresses that name a folder or a field, and the web
// addresses a note opens in the browser. Every line of the input is one.
#include "FuzzCheck.h"

#include "com/utils/MediaFolder.h"
#include "com/utils/PushedFields.h"
#include "com/utils/WebAddress.h"
#include "com/utils/sync/SyncFileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// No separator of a path, no control character.
bool oneName(const QString &text)
{
    for (const QChar c : text)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return text != u"." && !text.contains(u".."_s);
}

// Nor anything that ends a field or a quoted name.
bool oneField(const QString &text)
{
    return oneName(text) && !text.contains(u'^') && !text.contains(u'"') && !text.contains(u' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString folder = QStringLiteral("/var/tovra/media");
    for (const QString &line : fuzzText(data, size).split(QLatin1Char('\n'))) {
        const QString inside = SyncFileNames::inside(folder, line);
        if (!inside.isEmpty()) {
            fuzzCheck(SyncFileNames::isPlainName(line), "only a plain name resolves");
            fuzzCheck(QFileInfo(inside).absolutePath() == folder, "a name stays in its folder");
            fuzzCheck(QDir::cleanPath(inside) == inside, "a resolved path is clean");
        }
        if (MediaFolder::isSafeName(line)) {
            fuzzCheck(oneName(line), "a safe media name is one base name");
            fuzzCheck(!MediaFolder::mediaNameOf(line).contains(u'/'), "a media name stays a name");
        }

        const QString table = PushedFields::groupTableName(line);
        if (!table.isEmpty()) {
            fuzzCheck(PushedFields::isGroupId(line), "only a group id names a table");
            fuzzCheck(table == u"\"GRP_"_s + line + u'"', "a group table is quoted whole");
            for (const QChar c : line)
                fuzzCheck(c.isDigit() && c.unicode() < 0x80, "a group id is ASCII digits");
        }
        if (PushedFields::isEmailAddress(line)) {
            fuzzCheck(line.size() <= 254 && line.count(u'@') == 1, "one address, one @");
            fuzzCheck(oneField(line), "an address ends no field and climbs no folder");
        }

        const QUrl url = WebAddress::browserUrl(line);
        if (!url.isEmpty()) {
            fuzzCheck(url.isValid(), "an address opens only when valid");
            const QString scheme = url.scheme().toLower();
            fuzzCheck(scheme == u"http" || scheme == u"https", "only web schemes open");
            fuzzCheck(!url.host().isEmpty(), "a web address names a host");
        }
    }
    return 0;
}
