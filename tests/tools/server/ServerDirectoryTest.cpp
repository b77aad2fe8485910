/*
 * Checks the directory's rules for installs and sender claims, and the file store's rules for
 * reading, writing and naming, by calling both directly on the fixture's in-memory database. Most
 * steps pair an accepted call with one that differs in a single value, so a failure points at the
 * rule that moved.
 */
#include "ServerModuleFixture.h"

namespace {

// No module is set with useModule(), so the fixture's send(), which needs one, cannot be used in
// these tests.
class ServerDirectoryTest : public ServerModuleFixture
{
};

} // namespace

TEST_F(ServerDirectoryTest, InstallsNeedTheirKeyAgain)
{
    auto first = directory().admit(
        QStringLiteral("phone-one-id"), QStringLiteral("0123456789abcdef"), QStringLiteral("d"));
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->registration.startsWith(QLatin1String("reg-")));
    const auto again = directory().admit(
        QStringLiteral("phone-one-id"), QStringLiteral("0123456789abcdef"), QStringLiteral("d"));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->registration, first->registration);
    // Just the last character of the key differs, so the whole key has to match.
    EXPECT_FALSE(directory().admit(
        QStringLiteral("phone-one-id"), QStringLiteral("0123456789abcdeX"), QStringLiteral("d")));
    EXPECT_FALSE(directory().admit(
        QStringLiteral("../x"), QStringLiteral("0123456789abcdef"), QStringLiteral("d")));
    // Device ids can repeat across installs.
    EXPECT_TRUE(directory().admit(
        QStringLiteral("phone-two-id"), QStringLiteral("0123456789abcdef"), QStringLiteral("d")));
}

TEST_F(ServerDirectoryTest, SenderClaimsMustNameTheSignedInUser)
{
    const Person ann = signedIn(QStringLiteral("Ann"), QStringLiteral("ann@example.org"));
    const Person bob = signedIn(QStringLiteral("Bob"), QStringLiteral("bob@example.org"));
    using Claim = ServerDirectory::Claim;
    // Addresses match regardless of case. Empty claims are passed over, which lets each case below
    // test one wrong field alone.
    EXPECT_TRUE(directory().sender(ann.install,
        Claim { QStringLiteral("ANN@example.org"), ann.user.idText(), ann.registration }));
    EXPECT_FALSE(directory().sender(ann.install, Claim { bob.user.email, {}, {} }));
    EXPECT_FALSE(directory().sender(ann.install, Claim { {}, bob.user.idText(), {} }));
    EXPECT_FALSE(directory().sender(ann.install, Claim { {}, {}, bob.registration }));
    // An empty claim contradicts nothing, yet the call fails because nobody is signed in on this
    // install.
    EXPECT_FALSE(directory().sender(newInstall(), Claim {}));
    EXPECT_EQ(directory().installsOf(ann.user.id).size(), 1);
}

TEST_F(ServerDirectoryTest, FilesAreReadByUploaderAndGrantees)
{
    const Person ann = signedIn(QStringLiteral("Ann"), QStringLiteral("ann@example.org"));
    const Person bob = signedIn(QStringLiteral("Bob"), QStringLiteral("bob@example.org"));
    EXPECT_TRUE(
        files().canWrite(ann.user.id, ann.user.email, ann.user.email, QStringLiteral("n.zip")));
    EXPECT_FALSE(
        files().canWrite(bob.user.id, bob.user.email, ann.user.email, QStringLiteral("n.zip")));
    ASSERT_TRUE(files().recordUpload(ann.user.email, QStringLiteral("n.zip"), ann.user.id, 10));
    EXPECT_TRUE(files().canRead(ann.user.id, ann.user.email, QStringLiteral("n.zip")));
    EXPECT_FALSE(files().canRead(bob.user.id, ann.user.email, QStringLiteral("n.zip")));
    // The grant covers one named file for one user; the same canRead() call was refused just
    // before it.
    ASSERT_TRUE(files().grant(ann.user.email, QStringLiteral("n.zip"), bob.user.id));
    EXPECT_TRUE(files().canRead(bob.user.id, ann.user.email, QStringLiteral("n.zip")));
    // An empty path means refused, for a bad file name and a bad folder name alike.
    EXPECT_TRUE(files().pathOf(ann.user.email, QStringLiteral("../x")).isEmpty());
    EXPECT_TRUE(files().pathOf(QStringLiteral(".."), QStringLiteral("x")).isEmpty());
}
