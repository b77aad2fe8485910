/*
 * Fills one row of a notebook choice list and keeps AppModel::strUBookID in step with the marked
 * row. setData() binds a record and records its notebook if it is marked; later a tap goes through
 * tapped(), which either refuses the shared notebook or marks the row and records its id.
 */
#include "com/components/renderers/NotebookOptiontRenderer.h"

#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

#include <QLabel>
#include <QRadioButton>

namespace {

const QColor TitleColor(0x46, 0x46, 0x46);

bool isVeryVeryHigh()
{
    return AppModel::getInstance().deviceRes == ResolutionManager::VERY_VERY_HIGH;
}

QString bookId(const ItemRow &row)
{
    return row.value(QStringLiteral("UBookID")).toString();
}

} // namespace

NotebookOptiontRenderer::NotebookOptiontRenderer(QWidget *parent)
    : RadioChoiceRow(parent)
    , m_title(new QLabel(this))
{
    setObjectName(QStringLiteral("NotebookOptiontRenderer"));
    m_title->setObjectName(QStringLiteral("lblNotebook"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label lets mouse events through, so a tap on the title reaches the row.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font(QStringLiteral("calibri"));
    font.setPixelSize(isVeryVeryHigh() ? 32 : 26);
    m_title->setFont(font);
    QPalette p = m_title->palette();
    p.setColor(QPalette::WindowText, TitleColor);
    m_title->setPalette(p);
    setMinimumHeight(rowHeight());
}

int NotebookOptiontRenderer::rowHeight()
{
    return isVeryVeryHigh() ? 110 : 90;
}

void NotebookOptiontRenderer::setData(const QVariant &data)
{
    // Without a usable record the row shows no title and no mark, and the recorded choice stays as
    // it was.
    const bool has = bind(data);
    m_title->setText(has ? record().value(QStringLiteral("NotebookTitle")).toString() : QString());
    const bool marked = has && record().value(QStringLiteral("Status")).toBool();
    mark()->setChecked(marked);
    mark()->setEnabled(!has || bookId(record()) != SHARED_NOTEBOOK_ID);
    // The notebook that holds the note is the choice until another is tapped.
    if (marked)
        AppModel::getInstance().strUBookID = bookId(record());
}

void NotebookOptiontRenderer::tapped()
{
    const QString id = bookId(record());
    // Refused before choose(), so neither the mark nor the recorded notebook changes.
    if (id == SHARED_NOTEBOOK_ID) {
        ToastNotification::ShowToastMessage(SHARED_REFUSED);
        return;
    }
    choose();
    AppModel::getInstance().strUBookID = id;
}

void NotebookOptiontRenderer::resizeEvent(QResizeEvent *event)
{
    RadioChoiceRow::resizeEvent(event);
    // The title keeps TEXT_SPACE on both sides: it starts there and ends the same distance before
    // the mark. The floor of 0 covers a row too narrow for both.
    m_title->setGeometry(TEXT_SPACE, 0, qMax(0, markLeft() - 2 * TEXT_SPACE), height());
}
