/*
 * Runs a DropboxClient against a DropboxStandIn started for each test, so that linking, folders,
 * uploads, revisions and deletion go through the client's own requests. The client answers through
 * callbacks. The fixture's helpers wrap each call in await, which turns the callback into a
 * returned Answer, so a test reads as a plain sequence of steps. The first test has to link before
 * it touches files, and its later steps build on the folders and revisions left by earlier ones.
 * The second test checks that a client with another secret gets no request token.
 */
#include "DropboxStandIn.h"
#include "network/DropboxClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString Key = QStringLiteral("standinkey00001");
const QString Secret = QStringLiteral("standinsecret01");

// One answer of the client: the result's text (rev, token key or bytes) or
// the fault text.
struct Answer
{
    bool ok = false;
    QString text = {};
    // Kept apart from text because file contents need not be valid text: a zero byte or 0xff has
    // to compare exactly.
    QByteArray bytes = {};
};

// Hands start an empty slot that the success or the fault callback fills, and runs the event loop
// until one of them has. After 10 seconds without either, the test is marked failed and the caller
// gets a fault reading "no answer", so it never reads an empty optional.
template <typename Start> Answer await(Start start)
{
    std::optional<Answer> answer;
    start(answer);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    return answer.value_or(Answer { false, QStringLiteral("no answer") });
}

// GoogleTest builds a new fixture for each test, so files, tokens and wording set in one test
// don't reach the next.
class DropboxClientStandInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running. The base address is read only
        // after the start has succeeded.
        ASSERT_TRUE(standIn.start()) << standIn.errorText().toStdString();
        const QUrl base(standIn.baseUrl());
        client.setBaseAddresses(base, base, base);
    }

    DropboxClient::Fault fault(std::optional<Answer> &a)
    {
        return [&a](const QString &t) { a = Answer { false, t }; };
    }

    // Goes through the three steps in order: request token, approval, access token. A refused
    // first step is returned at once with its fault text; otherwise the answer holds the access
    // token's key.
    Answer link()
    {
        const Answer request = await([&](auto &a) {
            client.requestToken(
                [&a](const QString &k, const QString &) {
                    a = Answer { true, k };
                },
                fault(a));
        });
        if (!request.ok)
            return request;
        // The stand-in approves on the page itself.
        QNetworkAccessManager net;
        QNetworkReply *page = net.get(QNetworkRequest(client.authorizationUrl()));
        EXPECT_TRUE(QTest::qWaitFor([page] { return page->isFinished(); }, 10000));
        EXPECT_EQ(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        delete page;
        return await([&](auto &a) {
            client.accessToken(
                [&a](const QString &k, const QString &) {
                    a = Answer { true, k };
                },
                fault(a));
        });
    }

    Answer metadata(const QString &path)
    {
        return await([&](auto &a) {
            client.metadata(
                path,
                [&a](const QString &rev) {
                    a = Answer { true, rev };
                },
                fault(a));
        });
    }
    Answer put(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        return await([&](auto &a) {
            client.putFile(
                folder, name, bytes,
                [&a](const QString &rev) {
                    a = Answer { true, rev };
                },
                fault(a));
        });
    }
    Answer get(const QString &path, const QString &rev)
    {
        return await([&](auto &a) {
            client.getFile(
                path, rev,
                [&a](const QByteArray &b) {
                    a = Answer { true, {}, b };
                },
                fault(a));
        });
    }
    Answer createFolder(const QString &path)
    {
        return await([&](auto &a) {
            client.createFolder(
                path, [&a] { a = Answer { true }; }, fault(a));
        });
    }
    Answer remove(const QString &path)
    {
        return await([&](auto &a) {
            client.deleteFile(
                path, [&a] { a = Answer { true }; }, fault(a));
        });
    }

    QTemporaryDir dir;
    DropboxStandIn standIn { dir.path(), Key, Secret };
    DropboxClient client { Key, Secret };
};

TEST_F(DropboxClientStandInTest, EveryOperationAgainstTheStandIn)
{
    const Answer linked = link();
    ASSERT_TRUE(linked.ok) << linked.text.toStdString();
    EXPECT_EQ(client.accessTokenKey(), linked.text);

    EXPECT_TRUE(createFolder(QStringLiteral("Apps"))
                    .text.contains(QLatin1String("Cannot create folder 'Apps' because a file or "
                                                 "folder already exists at path '/Apps'")));
    EXPECT_TRUE(createFolder(QStringLiteral("Apps/TOVRA/Picture")).ok);
    EXPECT_TRUE(createFolder(QStringLiteral("Apps/TOVRA/Picture/Thumb")).ok);
    const struct
    {
        DropboxStandIn::ExistsWording wording;
        QString text;
    } exists[] = {
        { DropboxStandIn::ExistsWording::Old,
            QStringLiteral("at path 'The folder 'Thumb' already exists.'") },
        { DropboxStandIn::ExistsWording::New,
            QStringLiteral(
                "Cannot create folder 'Thumb' because a file or folder already exists at "
                "path '/Apps/TOVRA/Picture/Thumb'") },
    };
    for (const auto &e : exists) {
        standIn.setExistsWording(e.wording);
        const Answer again = createFolder(QStringLiteral("Apps/TOVRA/Picture/Thumb"));
        EXPECT_FALSE(again.ok);
        EXPECT_TRUE(again.text.contains(e.text)) << again.text.toStdString();
    }

    const QString info = QStringLiteral("Apps/TOVRA/File/info001");
    const Answer missing = metadata(info);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.text.contains(QLatin1String("Path '/Apps/TOVRA/File/info001' not found")))
        << missing.text.toStdString();

    // The explicit length keeps the bytes after the text: 10 letters and space, one zero byte and
    // 0xff make 12. Without it the array would stop at the zero.
    const QByteArray first("first copy\0\xff", 12);
    const QByteArray second = "second copy";
    ASSERT_TRUE(createFolder(QStringLiteral("Apps/TOVRA/File")).ok);
    const Answer rev1 = put(QStringLiteral("Apps/TOVRA/File"), QStringLiteral("info001"), first);
    // The second upload to the same name replaces the current copy but must leave the first
    // readable by its revision.
    const Answer rev2 = put(QStringLiteral("Apps/TOVRA/File"), QStringLiteral("info001"), second);
    ASSERT_TRUE(rev1.ok && rev2.ok) << rev1.text.toStdString() << rev2.text.toStdString();
    EXPECT_NE(rev1.text, rev2.text);
    EXPECT_EQ(metadata(info).text, rev2.text);
    EXPECT_EQ(get(info, rev1.text).bytes, first);
    EXPECT_EQ(get(info, QString()).bytes, second);
    EXPECT_FALSE(get(info, QStringLiteral("nosuchrev")).ok);

    // The name holds a space and an apostrophe, which must survive both as a separate name on
    // upload and inside a whole path on download.
    const Answer spaced
        = put(QStringLiteral("Apps/TOVRA/Picture"), QStringLiteral("my pic's 1.jpg"), "jpg");
    ASSERT_TRUE(spaced.ok) << spaced.text.toStdString();
    EXPECT_EQ(get(QStringLiteral("Apps/TOVRA/Picture/my pic's 1.jpg"), QString()).bytes, "jpg");

    EXPECT_TRUE(remove(info).ok);
    EXPECT_TRUE(
        metadata(info).text.contains(QLatin1String("Path '/Apps/TOVRA/File/info001' not found")));
    const Answer removedAgain = remove(info);
    EXPECT_FALSE(removedAgain.ok);
    EXPECT_TRUE(
        removedAgain.text.contains(QLatin1String("Path '/Apps/TOVRA/File/info001' not found")));
}

TEST_F(DropboxClientStandInTest, AWrongSecretIsRefusedByTheStandIn)
{
    DropboxClient wrong(Key, QStringLiteral("notthesecret001"));
    const QUrl base(standIn.baseUrl());
    wrong.setBaseAddresses(base, base, base);
    const Answer a = await([&](auto &out) {
        wrong.requestToken(
            [&out](const QString &k, const QString &) {
                out = Answer { true, k };
            },
            fault(out));
    });
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.text.contains(QLatin1String("\"error\""))) << a.text.toStdString();
    EXPECT_FALSE(a.text.contains(QLatin1String("Error #1009")));
}

} // namespace
