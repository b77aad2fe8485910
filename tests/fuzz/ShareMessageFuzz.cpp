// The sharing pop-ups' wire texts: every reply reader on a text from the
// server, and the messages built around text a user typed.
#include "FuzzCheck.h"

#include "caret/CaretCodec.h"
#include "com/components/popups/GCM_Share/ShareMessageCodec.h"

using Codec = ShareMessageCodec;

// Uses one input twice. First it is a server reply, handed whole to each reply reader, whose
// results must keep their ranges and required fields. Then it is split into lines that stand for
// typed names and texts, and each message built from them is split again to count its fields.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString reply = fuzzText(data, size);

    const Codec::ShareReply share = Codec::readShareReply(reply);
    if (share.outcome != Codec::Outcome::Success)
        fuzzCheck(share.shareIds.isEmpty(), "no ids unless the share succeeded");
    // One recipient meets however many ids the reply held, so the two lists can differ in length.
    Codec::pairIds({ { QStringLiteral("a@example.org"), QStringLiteral("A"), {} } }, share.shareIds);
    const Codec::UploadReply upload = Codec::readPdfUploadReply(reply);
    if (upload.percent)
        fuzzCheck(*upload.percent >= 1 && *upload.percent <= 100, "upload percent 1 to 100");
    if (upload.kind == Codec::UploadReply::Uploaded)
        fuzzCheck(!upload.serverFileID.isEmpty(), "an upload names its file");
    // The results from here to the search reader are dropped: these calls only have to return on
    // whatever text comes.
    Codec::readAddressCheckReply(reply);
    Codec::readRequestReply(reply);
    Codec::readResponseReply(reply, Codec::ResponseTo::Acceptance);
    Codec::readResponseReply(reply, Codec::ResponseTo::Invitation);
    Codec::readSearchReply(reply, QStringLiteral("me@example.org"));
    // The step is an argument, not part of the reply, so the same text is read once for each.
    for (Codec::DownloadStep step :
        { Codec::DownloadStep::Thumbnail, Codec::DownloadStep::Name, Codec::DownloadStep::File }) {
        const Codec::DownloadReply download = Codec::readDownloadReply(reply, step);
        if (download.percent)
            fuzzCheck(*download.percent >= 1 && *download.percent <= 100, "download percent 1 to 100");
        if (download.kind == Codec::DownloadReply::Name)
            fuzzCheck(!download.fileName.isEmpty(), "a name step names a file");
    }

    const qint32 number = Codec::wholeNumber(reply);
    fuzzCheck(number >= 0, "whole numbers are never negative");
    fuzzCheck(Codec::wholeNumber(QString::number(number)) == number, "a whole number reads back");

    // The same text as what a user typed: it never adds a field or an item.
    const QStringList typed = reply.split(QLatin1Char('\n'));
    // value() gives an empty string past the end, so input without a newline leaves text empty.
    const QString name = typed.value(0);
    const QString text = typed.value(1);
    const ShareSender sender { QStringLiteral("me@example.org"), name, QStringLiteral("7"),
        QStringLiteral("reg-7") };
    const ShareRecipient to { QStringLiteral("you@example.org"), text, QStringLiteral("8") };
    // A separator from name or text that still split the message would push the count past nine.
    fuzzCheck(CaretCodec::split(Codec::chatMessage(sender, to, text)).size() == 9,
        "a chat message has nine fields");
    fuzzCheck(CaretCodec::split(Codec::contactRequest(sender, to.email, name, text)).size() == 9,
        "a contact request has nine fields");
    fuzzCheck(CaretCodec::split(Codec::invitation(sender, to.email, name, text)).size() == 9,
        "an invitation has nine fields");
    // split() gives at least one piece, so there is a recipient even for empty input; "a", an
    // empty line and "b" make three, the second nameless.
    QList<ShareRecipient> recipients;
    for (const QString &piece : typed)
        recipients.append({ QStringLiteral("x@example.org"), piece, QStringLiteral("9") });
    const QString names = Codec::nameList(recipients);
    if (!names.isEmpty())
        fuzzCheck(CaretCodec::splitList(names).size() == recipients.size(),
            "one list item per recipient");
    // However many recipients there are, their list must stay within the same nine fields.
    fuzzCheck(CaretCodec::split(Codec::noteMessage(sender, recipients, QStringLiteral("N1"), text,
                                    QStringLiteral("pkg")))
                  .size()
            == 9,
        "a note message has nine fields");
    const QString media = Codec::mediaMessage(sender, to, text, QString(Codec::PICTURE),
        QStringLiteral("12"), name, 100);
    // An empty result counts as no message, so only a built one is measured.
    if (!media.isEmpty())
        fuzzCheck(CaretCodec::split(media).size() == 10, "a media message has ten fields");
    Codec::userSearchRequest(text);
    Codec::downloadThumbnailName(name, QString(Codec::VIDEO));
    return 0;
}
