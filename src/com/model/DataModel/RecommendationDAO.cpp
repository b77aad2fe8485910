#include "com/model/DataModel/RecommendationDAO.h"

#include "com/model/DataModel/DataAccess.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

namespace {

constexpr DataAccess::Dao kDao { RecommendationDAO::TOAST_PREFIX };

void showError(const SqliteError &error)
{
    ToastNotification::ShowToastMessage(QString(RecommendationDAO::TOAST_PREFIX)
        + QString::number(error.code) + QLatin1Char('\n') + error.message);
}

} // namespace

void RecommendationDAO::UpdateRecommendationFilePath(
    const QString &recommendationId, const QString &fileName)
{
    kDao.write(QStringLiteral(
                   "UPDATE NoteRecommendation SET LocalThumbnail = ? WHERE URecommendationID = ?"),
        { fileName, recommendationId }, {}, showError);
}
