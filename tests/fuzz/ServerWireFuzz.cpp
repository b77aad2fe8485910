// The frames of the server's WebSocket, as both ends read every text message.
#include "FuzzCheck.h"

#include "network/ServerWire.h"

namespace {

// What a reader of the frame uses: the notice's two texts only with a notice.
bool sameFrame(const ServerWire::Frame &a, const ServerWire::Frame &b)
{
    const bool notices = a.notice.isEmpty()
        || (a.noticeText == b.noticeText && a.noticeKind == b.noticeKind);
    return a.type == b.type && a.id == b.id && a.call == b.call && a.text == b.text
        && a.rows == b.rows && a.notice == b.notice && notices && a.install == b.install
        && a.key == b.key && a.device == b.device && a.registration == b.registration
        && a.reason == b.reason;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<ServerWire::Frame> frame = ServerWire::decode(fuzzBytes(data, size));
    if (!frame)
        return 0;
    const QByteArray again = ServerWire::encode(*frame);
    const std::optional<ServerWire::Frame> reread = ServerWire::decode(again);
    fuzzCheck(reread.has_value(), "a frame written again reads back");
    fuzzCheck(sameFrame(*frame, *reread), "decode(encode(frame)) == frame");
    return 0;
}
