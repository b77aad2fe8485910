#include "com/components/popups/GCM_Share/ShareMessageCodec.h"

// Being written: every builder empty, every reply unread.

ShareSender ShareSender::fromModel() { return {}; }
qint32 ShareMessageCodec::wholeNumber(const QString &) { return 0; }
QString ShareMessageCodec::field(const QString &, qsizetype) { return {}; }
QString ShareMessageCodec::emailList(const QList<ShareRecipient> &) { return {}; }
QString ShareMessageCodec::nameList(const QList<ShareRecipient> &) { return {}; }
QString ShareMessageCodec::userIdList(const QList<ShareRecipient> &) { return {}; }
QString ShareMessageCodec::noteMessage(const ShareSender &, const QList<ShareRecipient> &,
    const QString &, const QString &, const QString &)
{
    return {};
}
QString ShareMessageCodec::chatMessage(const ShareSender &, const ShareRecipient &, const QString &)
{
    return {};
}
QString ShareMessageCodec::mediaMessage(const ShareSender &, const ShareRecipient &,
    const QString &, const QString &, const QString &, const QString &, qint64)
{
    return {};
}
QString ShareMessageCodec::exportedPdfMessage(const ShareSender &, const QList<ShareRecipient> &,
    const QString &, const QString &, const QString &, qint64)
{
    return {};
}
QString ShareMessageCodec::contactRequest(
    const ShareSender &, const QString &, const QString &, const QString &)
{
    return {};
}
QString ShareMessageCodec::acceptRequest(
    const ShareSender &, const QString &, const QString &, qint32)
{
    return {};
}
QString ShareMessageCodec::invitation(
    const ShareSender &, const QString &, const QString &, const QString &)
{
    return {};
}
QString ShareMessageCodec::defaultRequestMessage(const QString &) { return {}; }
QString ShareMessageCodec::defaultInvitationText(const QString &) { return {}; }
QString ShareMessageCodec::addressCheckRequest(const QString &) { return {}; }
QString ShareMessageCodec::userSearchRequest(const QString &) { return {}; }
QString ShareMessageCodec::serverFileNameRequest(qint32) { return {}; }
QString ShareMessageCodec::pdfUploadRequest(const QString &, const QString &) { return {}; }
QString ShareMessageCodec::downloadThumbnailName(const QString &, const QString &) { return {}; }
QString ShareMessageCodec::thumbnailDownloadRequest(const QString &, const QString &) { return {}; }
QString ShareMessageCodec::fileDownloadRequest(const QString &) { return {}; }
QString ShareMessageCodec::downloadCancelRequest(const QString &) { return {}; }
ShareMessageCodec::ShareReply ShareMessageCodec::readShareReply(const QString &) { return {}; }
QList<std::pair<ShareRecipient, qint32>> ShareMessageCodec::pairIds(
    const QList<ShareRecipient> &, const QList<qint32> &)
{
    return {};
}
ShareMessageCodec::UploadReply ShareMessageCodec::readPdfUploadReply(const QString &) { return {}; }
ShareMessageCodec::AddressCheckReply ShareMessageCodec::readAddressCheckReply(const QString &)
{
    return {};
}
ShareMessageCodec::RequestReply ShareMessageCodec::readRequestReply(const QString &) { return {}; }
ShareMessageCodec::ResponseReply ShareMessageCodec::readResponseReply(const QString &, ResponseTo)
{
    return {};
}
ShareMessageCodec::SearchReply ShareMessageCodec::readSearchReply(const QString &, const QString &)
{
    return {};
}
ShareMessageCodec::DownloadReply ShareMessageCodec::readDownloadReply(const QString &, DownloadStep)
{
    return {};
}
