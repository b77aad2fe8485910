/*
 * Sends frames through encode and decode and feeds the decoder texts it has to turn down. The
 * first test builds its frames with the factory functions and compares them field by field after
 * the round trip. The second expects an empty optional for each bad input, so a caller never gets
 * a partly filled frame from these.
 */
#include "network/ServerWire.h"

#include <gtest/gtest.h>

TEST(ServerWire, FramesSurviveTheRoundTrip)
{
    const QJsonArray rows { QJsonObject { { QStringLiteral("op"), QStringLiteral("delete") } } };
    // The first push id needs more than 32 bits, so an id narrowed on the way would come back
    // changed. The push frames cover the short form as well as the one with rows and a notice.
    const ServerWire::Frame frames[] = {
        ServerWire::hello(QStringLiteral("install-1"), QStringLiteral("k"), QStringLiteral("dev")),
        ServerWire::welcome(QStringLiteral("reg-1")),
        ServerWire::refused(QStringLiteral("wrong key")),
        ServerWire::request(7, QStringLiteral("Register"), QStringLiteral("USER_SIGN_IN^a^a^p^d")),
        ServerWire::reply(7, QStringLiteral("SIGN_IN_NOT_OK"), rows),
        ServerWire::push(900719925474099, QStringLiteral("REFRESH_MESSAGE^a@b.c")),
        ServerWire::push(4, QStringLiteral("REFRESH_MESSAGE^a@b.c"), rows,
            QStringLiteral("MESSAGE^a@b.c^Ann"), QStringLiteral("Ann: hello"),
            QStringLiteral("MESSAGE")),
        ServerWire::ack(3),
    };
    // The same fields are compared for every kind of frame, so one that a kind doesn't use must
    // return with the value it had before encoding.
    for (const ServerWire::Frame &frame : frames) {
        const auto back = ServerWire::decode(ServerWire::encode(frame));
        ASSERT_TRUE(back.has_value()) << ServerWire::encode(frame).toStdString();
        EXPECT_EQ(back->type, frame.type);
        EXPECT_EQ(back->id, frame.id);
        EXPECT_EQ(back->call, frame.call);
        EXPECT_EQ(back->text, frame.text);
        EXPECT_EQ(back->rows, frame.rows);
        EXPECT_EQ(back->install, frame.install);
        EXPECT_EQ(back->registration, frame.registration);
        EXPECT_EQ(back->reason, frame.reason);
        EXPECT_EQ(back->notice, frame.notice);
        EXPECT_EQ(back->noticeText, frame.noticeText);
        EXPECT_EQ(back->noticeKind, frame.noticeKind);
    }
}

TEST(ServerWire, MalformedFramesAreRefused)
{
    // 9007199254740993 is 2^53 + 1, which a double can't hold exactly, and 9223372036854775808 is
    // 2^63, one more than a signed 64-bit integer can hold.
    const char *const bad[] = {
        "",
        "[]",
        "{\"t\":\"unknown\",\"id\":1,\"text\":\"x\"}",
        "{\"t\":\"req\",\"id\":1,\"text\":\"x\"}", // no call
        "{\"t\":\"req\",\"id\":-1,\"call\":\"Register\",\"text\":\"x\"}",
        "{\"t\":\"reply\",\"id\":1.5,\"text\":\"x\"}",
        // whole, but past what a frame number can be
        "{\"t\":\"ack\",\"id\":1e300}",
        "{\"t\":\"ack\",\"id\":-1e300}",
        "{\"t\":\"ack\",\"id\":9223372036854775808}",
        "{\"t\":\"ack\",\"id\":9007199254740993}",
        "{\"t\":\"reply\",\"id\":1,\"text\":3}",
        "{\"t\":\"push\",\"id\":1,\"text\":\"x\",\"rows\":{}}",
        "{\"t\":\"hello\",\"install\":\"a\"}",
    };
    for (const char *text : bad)
        EXPECT_FALSE(ServerWire::decode(QByteArray(text)).has_value()) << text;
    EXPECT_FALSE(ServerWire::decode(QByteArray(ServerWire::MaxFrameBytes + 1, ' ')).has_value());
}
