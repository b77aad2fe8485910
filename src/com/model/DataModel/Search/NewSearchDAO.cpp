#include "com/model/DataModel/Search/NewSearchDAO.h"

#include "com/model/AppModel.h"
#include "com/model/DataModel/DataAccess.h"

#include <iterator>

using namespace DataAccess;

namespace {

constexpr Dao kDao { NewSearchDAO::TOAST_PREFIX };

struct ScopeFlag
{
    const char *column;
    bool AppModel::*flag;
};

constexpr ScopeFlag kScopeFlags[] = {
    { "SearchAll", &AppModel::srchAll },
    { "SearchAudio", &AppModel::srchAudio },
    { "SearchContext", &AppModel::srchContext },
    { "SearchEvent", &AppModel::srchEvent },
    { "SearchFile", &AppModel::srchFile },
    { "SearchNote", &AppModel::srchNote },
    { "SearchNotebook", &AppModel::srchNotebook },
    { "SearchPicture", &AppModel::srchPicture },
    { "SearchReminder", &AppModel::srchReminder },
    { "SearchTag", &AppModel::srchTag },
    { "SearchTodo", &AppModel::srchTodo },
    { "SearchVideo", &AppModel::srchVideo },
    { "SearchWeblink", &AppModel::srchWeblink },
    { "SearchRecommendation", &AppModel::srchRecommendation },
    { "SearchQuickText", &AppModel::srchQuickText },
};
static_assert(std::size(kScopeFlags) == 15);

// Flag columns hold 1 and 0; a text "true"/"false" from an older file reads
// as its word.
bool flagValue(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return false;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString text = value.toString().trimmed();
        bool number = false;
        const qlonglong n = text.toLongLong(&number);
        return number ? n != 0 : text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return value.toLongLong() != 0;
}

} // namespace

void NewSearchDAO::getSearchConfig()
{
    kDao.read(QStringLiteral("SELECT * FROM SearchConfig"), {}, [](QList<QVariantMap> &rows) {
        if (rows.isEmpty())
            return;
        const QVariantMap &row = rows.first();
        AppModel &model = AppModel::getInstance();
        for (const ScopeFlag &scope : kScopeFlags)
            model.*scope.flag = flagValue(row.value(QLatin1String(scope.column)));
    });
}

// The searches and the settings' save are filled in with the search screens.
void NewSearchDAO::updateSearchOptionSettings(const QVariantList &) { }

void NewSearchDAO::updateSearchOptionSettingsLoggedIn(const QVariantList &) { }

void NewSearchDAO::getSearchResult(const QString &) { }

void NewSearchDAO::getNotesByColor(const QVariantList &) { }

void NewSearchDAO::getNotesColorInfo() { }
