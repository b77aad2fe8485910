#include "com/model/DataModel/Search/NewSearchDAO.h"

#include "com/model/AppModel.h"
#include "support/MainDbFixture.h"

namespace {

class NewSearchDAOTest : public MainDbFixture
{
protected:
    AppModel &model = AppModel::getInstance();

    // The fifteen flags, in the order of the SearchConfig columns.
    QList<bool> flags() const
    {
        return { model.srchAll, model.srchNotebook, model.srchNote, model.srchContext,
            model.srchTag, model.srchQuickText, model.srchEvent, model.srchReminder, model.srchTodo,
            model.srchRecommendation, model.srchFile, model.srchPicture, model.srchAudio,
            model.srchVideo, model.srchWeblink };
    }
    void setAllFlags(bool value)
    {
        for (bool *f : { &model.srchAll, &model.srchNotebook, &model.srchNote, &model.srchContext,
                 &model.srchTag, &model.srchQuickText, &model.srchEvent, &model.srchReminder,
                 &model.srchTodo, &model.srchRecommendation, &model.srchFile, &model.srchPicture,
                 &model.srchAudio, &model.srchVideo, &model.srchWeblink })
            *f = value;
    }
    void load()
    {
        NewSearchDAO().getSearchConfig();
        settle();
    }
};

TEST_F(NewSearchDAOTest, SeedRowTurnsEveryScopeOn)
{
    load();
    EXPECT_EQ(flags(), QList<bool>(15, true));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(NewSearchDAOTest, EachColumnReachesItsOwnFlag)
{
    // Off, NULL and a second row: only the first row counts, NULL is off.
    exec("UPDATE SearchConfig SET SearchContext = 0, SearchTag = NULL, SearchWeblink = 0, "
         "SearchAll = 0");
    exec("INSERT INTO SearchConfig (UserID) VALUES (2)");
    setAllFlags(true);
    load();
    QList<bool> expected(15, true);
    expected[0] = false; // SearchAll
    expected[3] = false; // SearchContext
    expected[4] = false; // SearchTag
    expected[14] = false; // SearchWeblink
    EXPECT_EQ(flags(), expected);
}

TEST_F(NewSearchDAOTest, NoRowLeavesTheFlagsAndAFailureToasts)
{
    exec("DELETE FROM SearchConfig");
    setAllFlags(false);
    model.srchNote = true;
    load();
    EXPECT_TRUE(model.srchNote);
    EXPECT_FALSE(model.srchAll);
    EXPECT_TRUE(toasts().isEmpty());

    breakTable("SearchConfig");
    load();
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(toasts().first(), "New Search DAO Error...no such table: SearchConfig");
    EXPECT_TRUE(model.srchNote);
}

} // namespace
