/*
 * Shows one quick text as a row and turns typing, focus changes and taps into writes to its
 * record, saves and pop-ups. setData takes the record, picks the form from the active screen's
 * name and keeps the shown text as the label that later edits are compared with. While typing,
 * onTextChanged copies the field into the record; leaving the field trims the text and calls save
 * if it differs from that label. Releases on the text and on the row around it meet in tapAt,
 * which opens the option pop-up where the form allows it. Painting, hints and layout share the
 * same width and height helpers, so they must change together.
 */
#include "com/components/renderers/noteItems/QuickNoteTitleRenderer.h"

#include "com/components/controls/NativeTextField.h"
#include "com/components/renderers/TextRowKeyboard.h"
#include "com/model/AppModel.h"
#include "com/model/Class/TagClass.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/DDIconModel.h"
#include "com/model/icon/IconModel.h"
#include "com/utils/TringsClass.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextCursor>

const QColor QuickNoteTitleRenderer::TEXT_COLOR(0x46, 0x46, 0x46);
const QColor QuickNoteTitleRenderer::PLACEHOLDER_COLOR(0x89, 0x89, 0x89);
const QColor QuickNoteTitleRenderer::FRAME_COLOR(0xAF, 0xAA, 0xAA);

namespace {

const QString TitleColumn = QStringLiteral("AttachmentTitle");
constexpr int FrameWidth = 2;
constexpr int SideGap = 6;

bool noteEditable()
{
    return AppModel::getInstance().bNoteEditable;
}

// Empty while the row is on no stage or the stage has no screens; formFor then answers Other.
QString activeScreenName(const Stage *stage)
{
    return stage && stage->screens() ? stage->screens()->activeScreenName() : QString();
}

// Each word that DecodeString yields for the text, given the model's stop words, becomes one tag;
// save sends them along with the text.
QList<TagClass> keywordTags(const QString &text)
{
    TringsClass trings;
    trings.Activity = text;
    QList<TagClass> tags;
    for (const QString &word : trings.DecodeString(AppModel::getInstance().acStopWords)) {
        TagClass tag;
        tag.TagDescription = word;
        tag.ContextualTrait = 3;
        tags.append(tag);
    }
    return tags;
}

} // namespace

QuickNoteTitleRenderer::Form QuickNoteTitleRenderer::formFor(const QString &screenName)
{
    if (screenName == u"CreateNoteView")
        return Form::NoteScreen;
    if (screenName == u"SearchView" || screenName == u"ContextClueView"
        || screenName == u"NotebookContextView")
        return Form::Preview;
    if (screenName == u"Homescreen")
        return Form::Home;
    return Form::Other;
}

int QuickNoteTitleRenderer::previewWidth(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return 560;
    if (density == ResolutionManager::VERY_HIGH)
        return 440;
    if (density == ResolutionManager::HIGH)
        return 380;
    return 320;
}

// Only the preview cuts: a title of 305 characters shows as its first 300 plus "...". The note
// screen needs the whole text, because its label is compared with the field at focus-out and a cut
// one would count as an edit.
QString QuickNoteTitleRenderer::shownLabelFor(const QString &title, Form form)
{
    if (title.isEmpty())
        return QString(PLACEHOLDER);
    // Focus-out trims as well, so a stored " abc " gives the label "abc" and leaving the field
    // untouched saves nothing.
    QString shown = title.trimmed();
    if (form == Form::Preview && shown.size() > PREVIEW_CHARS)
        shown = shown.left(PREVIEW_CHARS) + QStringLiteral("...");
    return shown;
}

QuickNoteTitleRenderer::QuickNoteTitleRenderer(QWidget *parent)
    : TextRowRenderer(parent)
    , m_bullet(new QLabel(this))
    , m_deleteMark(new QLabel(this))
    , m_tapArea(new QLabel(this))
{
    const QString density = AppModel::getInstance().deviceRes;
    const bool large
        = density == ResolutionManager::VERY_HIGH || density == ResolutionManager::VERY_VERY_HIGH;
    // The last value, 24, serves HIGH and any density not named here.
    m_fontSize = density == ResolutionManager::VERY_VERY_HIGH ? 34
        : density == ResolutionManager::VERY_HIGH             ? 28
        : density == ResolutionManager::LOW                   ? 18
        : density == ResolutionManager::MEDIUM                ? 20
                                                              : 24;
    m_margin = large ? 10 : 6;

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    QFont font(QStringLiteral("calibri"));
    font.setPixelSize(m_fontSize);
    m_field->setFont(font);
    m_field->setOwnChrome(false);
    m_field->setMultiline(true);
    m_field->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_field->setMaxChar(MAX_CHARS);
    // Locked from the start: onFocusGained opens the field for typing and onFocusLost locks it
    // again.
    m_field->setReadOnly(true);
    m_field->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_bullet->setPixmap(QPixmap::fromImage(IconModel::getInstance().getIcon("Bullet")));
    m_bullet->adjustSize();
    m_deleteMark->setPixmap(
        QPixmap::fromImage(DDIconModel::getInstance().getIcon("Delete_TodoItem")));
    m_deleteMark->adjustSize();
    // Drawn white on the white row: a place to tap, not a text to read.
    QFont small(font);
    small.setPixelSize(qMax(ReadableSize::LOW_TEXT_PX, m_fontSize / 2));
    m_tapArea->setFont(small);
    QPalette white = m_tapArea->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_tapArea->setPalette(white);
    // Its own role: in a list, whose viewport paints the base colour, a
    // label would take the list's text colour instead.
    m_tapArea->setForegroundRole(QPalette::WindowText);
    m_tapArea->setText(QStringLiteral("..."));

    // The form must be known before the next line, which settles for the row's lifetime whether
    // the delete zone listens.
    readForm();
    m_deleteTaps = m_form == Form::NoteScreen && noteEditable();
    m_deleteMark->setVisible(false);
    writeText(QString(PLACEHOLDER));
    colourForText();
    startListening();
}

// Called again before taps, at each paint and when shown, so the row follows a change of screen
// without being told. Outside the note screen neither a click nor the Tab key focuses the field.
void QuickNoteTitleRenderer::readForm()
{
    m_form = formFor(activeScreenName(stage()));
    m_field->setFocusPolicy(m_form == Form::NoteScreen ? Qt::StrongFocus : Qt::NoFocus);
}

void QuickNoteTitleRenderer::setData(const QVariant &data)
{
    // A value that is neither a row nor convertible to a map leaves the earlier row and text in
    // place.
    if (!data.isValid() || (!ItemRow::holdsRow(data) && !data.canConvert<QVariantMap>()))
        return;
    ItemRow row = ItemRow::of(data);
    if (row.isNull())
        return;
    m_row = row;
    // Before the label is worked out, as the form decides whether the title is cut.
    readForm();
    m_shownLabel = shownLabelFor(m_row.value(TitleColumn).toString(), m_form);
    writeText(m_shownLabel);
    colourForText();
    m_field->setReadOnly(true);
    // Set before relayout, since the row's height counts the mark only while it is not hidden.
    m_deleteMark->setVisible(noteEditable());
    relayout();
}

bool QuickNoteTitleRenderer::showsDeleteMark() const
{
    // isHidden reads the mark's own flag; isVisible would also be false whenever the row itself is
    // not on show.
    return !m_deleteMark->isHidden();
}

bool QuickNoteTitleRenderer::drawsFrame() const
{
    return m_form != Form::Home;
}

QColor QuickNoteTitleRenderer::frameColor() const
{
    QColor c = m_havingFocus ? QColor(Qt::white) : FRAME_COLOR;
    c.setAlphaF(0.5f);
    return c;
}

QString QuickNoteTitleRenderer::tapAreaText() const
{
    return m_tapArea->text();
}

int QuickNoteTitleRenderer::textWidth() const
{
    return m_field->width();
}

// The zone runs to the row's right edge and starts a little left of the mark. In a row 400 wide
// with a mark of 30 it starts at 355, while relayout puts the mark at 362.
int QuickNoteTitleRenderer::deleteZoneStart() const
{
    return width() - m_deleteMark->width() - DELETE_MARGIN;
}

int QuickNoteTitleRenderer::stageWidth() const
{
    if (const Stage *s = stage(); s && s->width() > 0)
        return s->width();
    return AppModel::getInstance().stageWidth;
}

int QuickNoteTitleRenderer::fieldX() const
{
    return FrameWidth + SideGap + m_bullet->width() + SideGap;
}

// The mark's width is kept free even while it is hidden, so the text does not wrap anew when it
// appears. A preview ignores the row's width; relayout sets a minimum width to match.
int QuickNoteTitleRenderer::fieldWidthAt(int rowWidth) const
{
    if (m_form == Form::Preview)
        return previewWidth(AppModel::getInstance().deviceRes);
    // Stage width less 40, within what the row leaves beside the bullet and
    // the delete mark.
    const int room = rowWidth - fieldX() - m_deleteMark->width() - SideGap - FrameWidth;
    // With a row of 400, a stage of 480, a bullet of 10 and a mark of 30, the room is 400 - 24 -
    // 30 - 6 - 2 = 338, below 440, so the text gets 338. The floor of 1 keeps the width positive
    // in a row too narrow for its parts.
    return qMax(1, qMin(stageWidth() - 40, room));
}

QSize QuickNoteTitleRenderer::sizeHint() const
{
    const int w = m_form == Form::Preview
        ? fieldX() + previewWidth(AppModel::getInstance().deviceRes) + m_deleteMark->width()
            + SideGap + FrameWidth
        : qMax(320, stageWidth());
    return { w, heightForWidth(w) };
}

// Takes the same steps as relayout, so the height a layout reserves is the one relayout then
// fixes.
int QuickNoteTitleRenderer::heightForWidth(int width) const
{
    const int lines = TextRowKeyboard::wrappedLines(m_field, fieldWidthAt(width));
    return rowHeightFor(TextRowKeyboard::fieldHeight(m_field, lines));
}

int QuickNoteTitleRenderer::rowHeightFor(int fieldHeight) const
{
    // Margin 6, field 30 and tap area 14 make 50; a visible mark 60 high raises the row to 60.
    const int text = m_margin + fieldHeight + m_tapArea->sizeHint().height();
    // One line of the smaller fonts is lower than the delete mark.
    return m_deleteMark->isHidden() ? text : qMax(text, m_deleteMark->height());
}

void QuickNoteTitleRenderer::relayout()
{
    const int fieldWidth = fieldWidthAt(width());
    const int h
        = TextRowKeyboard::fieldHeight(m_field, TextRowKeyboard::wrappedLines(m_field, fieldWidth));
    m_field->setGeometry(fieldX(), m_margin, fieldWidth, h);
    // Centres the bullet on the first line by the font size, then lowers it by 4: margin 6, font
    // 24 and a bullet of 10 give 6 + 7 + 4 = 17.
    m_bullet->move(FrameWidth + SideGap, m_margin + (m_fontSize - m_bullet->height()) / 2 + 4);
    // The tap area is the row's bottom margin: under the text, no gap.
    const int tapHeight = m_tapArea->sizeHint().height();
    m_tapArea->setGeometry(fieldX(), m_margin + h, fieldWidth, tapHeight);
    const int row = rowHeightFor(h);
    // The mark sits at the top margin, or higher if the row is low: a row of 50 with a mark of 48
    // puts it at 2. A hidden mark may be taller than the row, hence the floor of 0.
    m_deleteMark->move(width() - FrameWidth - SideGap - m_deleteMark->width(),
        qMax(0, qMin(m_margin, row - m_deleteMark->height())));
    if (m_form == Form::Preview)
        setMinimumWidth(sizeHint().width());
    // A height already fixed at this value is left alone, so an unchanged row does not set off
    // another layout. The minimum is checked too, as a row can have the right height without it
    // being fixed.
    if (height() != row || minimumHeight() != row)
        setFixedHeight(row);
}

void QuickNoteTitleRenderer::colourForText()
{
    TextRowKeyboard::setTextColor(
        m_field, m_field->toPlainText() == PLACEHOLDER ? PLACEHOLDER_COLOR : TEXT_COLOR);
}

void QuickNoteTitleRenderer::onFocusGained()
{
    m_havingFocus = true;
    m_tapArea->clear();
    if (!noteEditable()) {
        dropFocus();
        return;
    }
    // Editable before the stage looks at the field, so the keyboard comes.
    m_field->setReadOnly(false);
    m_field->setTextInteractionFlags(Qt::TextEditorInteraction);
    m_keyboard->touchAtPointer();
    TextRowKeyboard::setTextColor(m_field, TEXT_COLOR);
    if (m_field->toPlainText() == PLACEHOLDER) {
        writeText(QString());
        TextRowKeyboard::setTextColor(m_field, PLACEHOLDER_COLOR);
    }
    update();
}

void QuickNoteTitleRenderer::onFocusLost()
{
    m_havingFocus = false;
    m_tapArea->setText(QStringLiteral("..."));
    if (!noteEditable()) {
        // Asked only when no widget has the focus, so one that has just taken it keeps it.
        if (Stage *s = stage(); s && !QApplication::focusWidget())
            s->clearKeyboardFocus();
        m_field->setReadOnly(true);
        update();
        return;
    }
    // An emptied field falls back to the placeholder, which is also the label of a row with an
    // empty title: entering and leaving such a row saves nothing.
    QString text = m_field->toPlainText().trimmed();
    if (text.isEmpty())
        text = QString(PLACEHOLDER);
    writeText(text);
    colourForText();
    // Trimming can drop lines, so the height is worked out again.
    relayout();
    m_keyboard->focusLeft();
    m_field->setReadOnly(true);
    m_field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (text != m_shownLabel)
        save(text);
    update();
}

void QuickNoteTitleRenderer::save(const QString &text)
{
    const QString stored = m_shownLabel;
    // Set before the update is sent, so another focus-out with the same text does not send it
    // twice.
    m_shownLabel = text;
    // A failed update leaves the text unstored: the label the next focus-out
    // compares with goes back to what the store holds, so that it saves
    // again. The typed text stays shown and in the row.
    QPointer<QuickNoteTitleRenderer> self(this);
    const ItemRow row = m_row;
    NoteAttachmentDAO().updateNoteAttachment(
        m_row.value(QStringLiteral("UNoteAttachmentID")).toString(),
        QString(NoteAttachmentDAO::QUICK_NOTE), text, TagClass::toVariantList(keywordTags(text)),
        [self, row, text, stored] {
            // The label goes back only if the widget still lives, shows the same record and has no
            // newer save. If "b" fails after "c" was sent, the label is "c" and stays.
            if (self && self->m_row.sameRecord(row) && self->m_shownLabel == text)
                self->m_shownLabel = stored;
        });
}

void QuickNoteTitleRenderer::onTextChanged()
{
    // The edits made below would call this method again, so the flag stops them. Text still being
    // composed by an input method is left alone, as changing it would disturb the composition.
    if (m_writing || TextRowKeyboard::isComposing(m_field))
        return;
    m_writing = true;
    TextRowKeyboard::setTextColor(m_field, TEXT_COLOR);
    if (m_field->toPlainText().isEmpty())
        m_field->setPlainText(QString(PLACEHOLDER));
    const QString now = m_field->toPlainText();
    if (now == PLACEHOLDER) {
        TextRowKeyboard::setTextColor(m_field, PLACEHOLDER_COLOR);
        // Selected as a whole, so the next key typed replaces the placeholder instead of adding to
        // it.
        m_field->selectAll();
    } else if (now.size() == 1 || (now.size() == 2 && now.at(0).isHighSurrogate())) {
        // Only a text of a single character, or one surrogate pair, is raised: "a" becomes "A",
        // while "ab" is not touched. The result can be longer than the input, as "ß" gives "SS",
        // so its own size is passed on.
        const QString upper = now.toUpper();
        if (upper != now)
            m_field->replaceChangedStretch(upper, upper.size());
    }
    m_writing = false;

    // Read from the field after the changes above, so the record gets the text as shown, capital
    // included. Before the first setData there is no record to write to.
    if (!m_row.isNull())
        m_row.setValue(TitleColumn, m_field->toPlainText());

    relayout();
    m_keyboard->afterChange(lineCount());
}

// Takes x in the row's coordinates. The home screen and other screens have no tap action, and on
// the note screen only the delete zone has one.
void QuickNoteTitleRenderer::tapAt(int x)
{
    readForm();
    if (m_form == Form::Preview) {
        openOptions(false);
    } else if (m_form == Form::NoteScreen && m_deleteTaps && x >= deleteZoneStart()) {
        openOptions(true);
    }
}

void QuickNoteTitleRenderer::openOptions(bool deleteOnly)
{
    // A row that was never given data opens nothing.
    if (m_row.isNull())
        return;
    QVariantMap fields { { QStringLiteral("dataObj"), m_row.toVariant() } };
    if (deleteOnly)
        fields.insert(QStringLiteral("optType"), QString(DELETE_ONLY));
    if (Popup *popup = UiRegistry::createPopup(QString(ITEM_OPTION_POPUP), fields))
        popup->open(this, true);
}

TextRowRenderer::Press QuickNoteTitleRenderer::pressOnField()
{
    if (m_form != Form::NoteScreen)
        return Press::Pass;
    return noteEditable() ? Press::Track : Press::Refuse;
}

bool QuickNoteTitleRenderer::eventFilter(QObject *watched, QEvent *event)
{
    // Releases over the text go to the field's viewport, not to this row's mouseReleaseEvent. They
    // are mapped to the row because tapAt compares x with the delete zone; the base filter still
    // gets the event.
    if (watched == m_field->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *release = static_cast<QMouseEvent *>(event);
        tapAt(m_field->viewport()->mapTo(this, release->position().toPoint()).x());
    }
    return TextRowRenderer::eventFilter(watched, event);
}

void QuickNoteTitleRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Tested before the tap area because the two can overlap: with the tap area ending at 362 and
    // the zone starting at 355, a release at 358 means delete.
    if (m_form == Form::NoteScreen && m_deleteTaps && at.x() >= deleteZoneStart()) {
        tapAt(at.x());
    } else if (m_form == Form::NoteScreen && m_tapArea->geometry().contains(at) && noteEditable()) {
        // The tap area under the text puts the cursor into it.
        if (Stage *s = stage())
            m_keyboard->setTouchY(s->mapFromGlobal(event->globalPosition().toPoint()).y());
        m_field->setFocus(Qt::MouseFocusReason);
        // After the focus is set, so the cursor ends up behind the text and typing continues it.
        m_field->moveCursor(QTextCursor::End);
    } else {
        tapAt(at.x());
    }
    event->accept();
}

void QuickNoteTitleRenderer::paintEvent(QPaintEvent *)
{
    readForm();
    // At every pass a text equal to the placeholder turns light grey.
    if (m_field->toPlainText() == PLACEHOLDER && textColor() != PLACEHOLDER_COLOR)
        TextRowKeyboard::setTextColor(m_field, PLACEHOLDER_COLOR);
    if (!drawsFrame())
        return;
    QPainter p(this);
    QPen pen(frameColor());
    pen.setWidth(FrameWidth);
    p.setPen(pen);
    // A pen 2 wide is centred on the line it draws, so the rectangle is drawn in by 1 on each
    // side; otherwise the outer half would be clipped.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

void QuickNoteTitleRenderer::onShown()
{
    // The active screen may have changed while the row was hidden.
    readForm();
}
