/*
 * Drives the tag deletion pop-up on phone-sized stages, checking its layout at several densities
 * and its one-by-one deletion of the chosen tags. Most tests swap the pop-up's static delete
 * function for a recorder, so no tag leaves the database and the test itself sends the event that
 * reports a finished deletion. That makes the order visible: a name is handed over, the event
 * arrives, the next name follows, and the refresh comes after the last. The final test puts the
 * real function back and looks at the Tag table.
 */
#include "com/components/popups/context/TagsDeletePopup.h"

#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/ResolutionManager.h"
#include "support/FingerTarget.h"
#include "support/MainDbFixture.h"
#include "support/PhoneStage.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

QVariantList tagRows(const QStringList &names)
{
    QVariantList rows;
    for (const QString &n : names)
        rows << QVariantMap { { "TagName", n }, { "UTagID", "id-" + n }, { "Status", false } };
    return rows;
}

// The delete function and the application model outlive a test, so whatever a test changes in them
// has to be put back in TearDown.
class TagsDeletePopupTest : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        useStage("phone-high");
        saved = TagsDeletePopup::deleteTagFunction();
        // The recorder captures this fixture, so it must not stay installed after the test ends.
        TagsDeletePopup::deleteTagFunction() = [this](const QString &n) { deleted << n; };
    }

    void TearDown() override
    {
        TagsDeletePopup::deleteTagFunction() = saved;
        stage.reset();
        // Objects released with deleteLater go away only when their DeferredDelete events are
        // delivered. Flushing them here destroys such objects before the base fixture is torn
        // down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.clearPopups();
        MainDbFixture::TearDown();
    }

    // The tag screen on a stage of that device profile.
    void useStage(const char *profile)
    {
        stage.reset();
        model.clearPopups();
        stage = shownPhoneStage(QLatin1String(profile), QStringLiteral("ContextClueView"));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(stage);
    }

    // The rows are set before open, so the pop-up has its tags when it is shown. The QPointer
    // turns null once the pop-up is destroyed, which lets a test look at it after a close.
    QPointer<TagsDeletePopup> openWith(const QStringList &names)
    {
        auto *popup = new TagsDeletePopup;
        popup->tagArr = tagRows(names);
        popup->open(stage->screens()->activeScreen(), true);
        return popup;
    }

    // Taps every chip with exactly this name. A name without a chip taps nothing and reports no
    // failure, so a misspelt name shows up only in later expectations.
    static void tap(TagsDeletePopup &popup, const QString &name)
    {
        for (ClueTagListRenderer *chip : popup.rList()->chips())
            if (chip->tagName() == name)
                chip->tap();
    }

    // Stands in for the store's completion signal, which the recorder never sends.
    void oneTagDeleted() { model.dispatchEvent(QString(AppModelEvent::ONE_TAG_DELETED)); }

    QList<Answer> refreshes() const
    {
        return answersFor("ITEM_DELETED_UPDATED_TAG_DELETE", "REFRESH_DATA_TAG_DELETE");
    }

    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    std::function<void(const QString &)> saved;
    QStringList deleted;
};

// On "LOW" both buttons are a finger high and take a tap off their words.
TEST_F(TagsDeletePopupTest, AtLowBothButtonsAreFingersTargets)
{
    // Replaces the stage that SetUp made for the high-density profile.
    useStage("phone-low");
    QPointer<TagsDeletePopup> popup = openWith({ "work", "home" });
    QCoreApplication::processEvents();
    EXPECT_TRUE(FingerTarget::isAFingersTarget(popup->btnDelete()));
    EXPECT_TRUE(FingerTarget::isAFingersTarget(popup->btnCancel()));
    // Maps the button's bottom edge into the pop-up's coordinates, so a button pushed past the
    // lower border fails.
    EXPECT_LE(popup->btnCancel()->mapTo(popup.data(), QPoint(0, popup->btnCancel()->height())).y(),
        popup->height());
    EXPECT_EQ(FingerTarget::clicksOffTheContent(popup->btnCancel()), 1);
}

// Eight tags in rows of three fit a phone's screen: the list shows every row
// rather than scrolling one at a time.
TEST_F(TagsDeletePopupTest, EveryRowOfTagsShowsWhenTheScreenHasRoom)
{
    for (const char *profile : { "phone-low", "phone-high" }) {
        SCOPED_TRACE(profile);
        useStage(profile);
        QPointer<TagsDeletePopup> popup = openWith(
            { "beach", "birthday", "garden", "meeting", "monday", "plans", "trip", "work" });
        QCoreApplication::processEvents();
        // A second pass handles layout work that the first may have posted.
        QCoreApplication::processEvents();
        const QWidget *list = popup->rList();
        const QWidget *viewport = list->parentWidget();
        // The size hint is the height the whole list wants. A viewport at least that high has
        // nothing to scroll.
        EXPECT_GE(viewport->height(), list->sizeHint().height());
        popup->close();
    }
}

// The densest class reads its buttons at the heading's size.
TEST_F(TagsDeletePopupTest, AtVeryVeryHighTheButtonsReadAtTheHeadingsSize)
{
    useStage("phone-very-very-high");
    QPointer<TagsDeletePopup> popup = openWith({ "beach" });
    QCoreApplication::processEvents();
    for (QPushButton *b : { popup->btnDelete(), popup->btnCancel() })
        EXPECT_EQ(QFontInfo(b->font()).pixelSize(), 30) << b->text().toStdString();
}

// Below the densest class the head and the buttons read at the sizes of the
// app's other dialogs, here the confirm dialog on the same stage.
TEST_F(TagsDeletePopupTest, BelowVeryVeryHighTheHeadAndButtonsReadAsInTheOtherDialogs)
{
    auto px = [](const QWidget *w) { return QFontInfo(w->font()).pixelSize(); };
    for (const char *profile : { "phone-low", "phone-high", "phone-very-high" }) {
        SCOPED_TRACE(profile);
        useStage(profile);
        QPointer<TagsDeletePopup> popup = openWith({ "beach" });
        auto *other = new AlertPopup;
        other->open(stage->screens()->activeScreen(), true);
        QCoreApplication::processEvents();
        EXPECT_EQ(px(popup->labHead()), px(other->labHead()));
        EXPECT_EQ(popup->labHead()->font().bold(), other->labHead()->font().bold());
        for (QPushButton *b : { popup->btnDelete(), popup->btnCancel() })
            EXPECT_EQ(px(b), px(other->btnSave())) << b->text().toStdString();
        other->close();
        popup->close();
    }
}

TEST_F(TagsDeletePopupTest, NothingSelectedWarnsTwiceAndStaysOpen)
{
    QPointer<TagsDeletePopup> popup = openWith({ "alpha", "beta" });
    QTest::mouseClick(popup->btnDelete(), Qt::LeftButton);
    const QString notice = "\nPlease select one or more tags to delete\n";
    // One click yields the same notice twice, so the comparison expects two equal entries.
    EXPECT_EQ(toasts(), (QStringList { notice, notice }));
    EXPECT_TRUE(deleted.isEmpty());
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isOpen());
    EXPECT_TRUE(popup->hgLoading()->isHidden());
}

TEST_F(TagsDeletePopupTest, DeletesOneNameAfterAnotherInListOrder)
{
    QPointer<TagsDeletePopup> popup = openWith({ "alpha", "beta", "gamma", "delta" });
    ASSERT_EQ(model.topPopupName(), "DeleteTagsPopup");
    // Tapped out of order on purpose: tagsName and the deletions must follow the list, giving
    // alpha, gamma, delta.
    for (const char *n : { "gamma", "alpha", "delta" })
        tap(*popup, n);
    EXPECT_EQ(popup->tagsName, "alpha;gamma;delta");
    QTest::mouseClick(popup->btnDelete(), Qt::LeftButton);
    // The next name waits for the store to finish the one before.
    EXPECT_EQ(deleted, QStringList { "alpha" });
    EXPECT_FALSE(popup->hgLoading()->isHidden());
    // Three names need three events: the first releases gamma, the second delta, and the third
    // finds nothing left and brings the single refresh and the success notice.
    oneTagDeleted();
    EXPECT_EQ(deleted, (QStringList { "alpha", "gamma" }));
    EXPECT_TRUE(refreshes().isEmpty());
    oneTagDeleted();
    EXPECT_EQ(deleted, (QStringList { "alpha", "gamma", "delta" }));
    EXPECT_TRUE(refreshes().isEmpty());
    oneTagDeleted();
    EXPECT_EQ(deleted.size(), 3);
    EXPECT_EQ(refreshes().size(), 1);
    EXPECT_EQ(toasts(), QStringList { "\nSelected tags deleted successfully\n" });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The pop-up may be destroyed already or merely closed; either is accepted.
    EXPECT_TRUE(!popup || !popup->isOpen());
    EXPECT_FALSE(model.hasPopups());
}

TEST_F(TagsDeletePopupTest, ClosingDuringARunStopsAfterTheNameInProgress)
{
    QPointer<TagsDeletePopup> popup = openWith({ "alpha", "beta" });
    tap(*popup, "alpha");
    tap(*popup, "beta");
    QTest::mouseClick(popup->btnDelete(), Qt::LeftButton);
    QTest::mouseClick(popup->btnCancel(), Qt::LeftButton);
    // Without the cancel, the first event would hand over beta. The second shows that a late event
    // neither resumes the run nor asks for a refresh.
    oneTagDeleted();
    oneTagDeleted();
    EXPECT_EQ(deleted, QStringList { "alpha" });
    EXPECT_TRUE(refreshes().isEmpty());
}

TEST_F(TagsDeletePopupTest, StoreDeletesEveryCaseOfTheNameAndAMissingNameCountsAsDone)
{
    // The real delete function is needed here, since the result is read from the database.
    TagsDeletePopup::deleteTagFunction() = saved;
    exec("DELETE FROM Tag");
    for (const char *id : { "T1", "T2", "T3" })
        exec("INSERT INTO Tag (UTagID, TagName, ContextualTrait, isSynced, isDeleted) "
             "VALUES (?, ?, 1, 0, 0)",
            { id,
                QString(id) == "T1"       ? "Walk"
                    : QString(id) == "T2" ? "walk"
                                          : "park" });
    // "gone" has no row in Tag. It comes first in the list, so the run must get past it to reach
    // "walk".
    QPointer<TagsDeletePopup> popup = openWith({ "gone", "walk" });
    tap(*popup, "gone");
    tap(*popup, "walk");
    QTest::mouseClick(popup->btnDelete(), Qt::LeftButton);
    EXPECT_TRUE(waitFor("ITEM_DELETED_UPDATED_TAG_DELETE").has_value());
    settle();
    // The query has no isDeleted filter, so "Walk" and "walk" must have left the table, not just
    // been marked.
    EXPECT_EQ(scalar("SELECT group_concat(TagName) FROM Tag"), QVariant("park"));
}

} // namespace
