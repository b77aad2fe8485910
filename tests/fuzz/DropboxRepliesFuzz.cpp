// Dropbox's answers as the client reads them: the first line is what the
// request expects ("token", "json", "rev", "entry" or "bytes"), the HTTP
// status and the transport error, split by spaces; the rest is the body.
//
// Exactly one of a fault and a result comes of every answer; a result only
// of a 2xx answer without a transport error, carrying what its request
// needs; and the sync's readings of a fault text take any text.
#include "FuzzCheck.h"
#include "com/utils/sync/FolderStructure.h"
#include "com/utils/sync/ValidateDropBoxAccount.h"
#include "network/DropboxClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace {

using Expect = DropboxClient::Expect;

std::optional<Expect> expectOf(const QByteArray &word)
{
    if (word == "token")
        return Expect::Token;
    if (word == "json")
        return Expect::Json;
    if (word == "rev")
        return Expect::Rev;
    if (word == "entry")
        return Expect::Entry;
    if (word == "bytes")
        return Expect::Bytes;
    return std::nullopt;
}

void checkResult(Expect expect, const QByteArray &body, const DropboxClient::Answer &answer)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    switch (expect) {
    case Expect::Token:
        fuzzCheck(!answer.field0.isEmpty() && !answer.field1.isEmpty(),
            "a token answer gives a key and a secret");
        break;
    case Expect::Json:
        fuzzCheck(doc.isObject(), "a JSON answer is an object");
        break;
    case Expect::Rev:
    case Expect::Entry: {
        const QJsonValue rev = doc.object().value(QLatin1String("rev"));
        fuzzCheck(doc.isObject() && rev.isString() && !answer.field0.isEmpty()
                && rev.toString() == answer.field0,
            "a revision is the answer's own rev");
        const bool deleted
            = expect == Expect::Entry && doc.object().value(QLatin1String("is_deleted")).toBool();
        fuzzCheck(answer.field1.isEmpty() != deleted, "only an entry flagged deleted is deleted");
        break;
    }
    case Expect::Bytes:
        fuzzCheck(answer.field0.isEmpty() && answer.field1.isEmpty(), "bytes carry no fields");
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzzBytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    if (newline < 0)
        return 0;
    const QList<QByteArray> head = input.left(newline).split(' ');
    const std::optional<Expect> expect = expectOf(head.value(0));
    if (!expect)
        return 0;
    const int status = head.value(1).toInt();
    const int error = head.value(2).toInt();
    // A copy: the client keeps the body beyond this call.
    const QByteArray body = input.mid(newline + 1);

    const DropboxClient::Answer answer = DropboxClient::readAnswer(*expect, status, error, body);
    const bool httpFault = status >= 300 || (status > 0 && status < 200);
    if (httpFault)
        fuzzCheck(body.isEmpty() ? answer.fault.contains(FolderStructure::CLIENT_FAILURE)
                                 : answer.fault == QString::fromUtf8(body),
            "an HTTP error is its body, or ours when it has none");
    else if (status == 0 || error != 0)
        fuzzCheck(answer.fault.contains(FolderStructure::CLIENT_FAILURE),
            "a transport failure is our own fault");
    if (answer.fault.isEmpty()) {
        fuzzCheck(!httpFault && status != 0 && error == 0, "only a 2xx answer succeeds");
        checkResult(*expect, body, answer);
        return 0;
    }

    // What the sync makes of the fault.
    FolderStructure::saysFolderExists(answer.fault, QStringLiteral("Apps/TOVRA/File"));
    ValidateDropBoxAccount::saysCopyMissing(answer.fault);
    fuzzCheck(ValidateDropBoxAccount::faultMessage(answer.fault, QStringLiteral("status"))
                  .endsWith(QLatin1String("\nstatus")),
        "a fault is shown with the status");
    return 0;
}
