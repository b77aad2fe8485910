/*
 * Draws one tab of an option strip and carries out its tap. The tab finds its screen through
 * host(), which gives it the mode that decides both its width and what its label means. A tap
 * writes the new selection to the strip's records and to its buttons, then sets the screen's
 * action and visibility, and last broadcasts the chosen option. The selected state is held in
 * m_selected and mirrored in the tab's own record, so setSelected() is the place to change it.
 */
#include "com/components/renderers/sharedNotes/ShareOptionRenderer.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/StageFollower.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

constexpr QLatin1StringView kLabel { "label" };
constexpr QLatin1StringView kSelected { "selected" };

constexpr struct
{
    const char *density;
    ShareOptionRenderer::Metrics metrics;
} kMetrics[] {
    { "LOW", { 50, 21 } },
    { "MEDIUM", { 60, 23 } },
    { "HIGH", { 75, 25 } },
    { "VERY_HIGH", { 85, 28 } },
    { "VERY_VERY_HIGH", { 110, 35 } },
};

} // namespace

ShareOptionRenderer::Metrics ShareOptionRenderer::metricsFor(const QString &density)
{
    for (const auto &entry : kMetrics)
        if (density == QLatin1String(entry.density))
            return entry.metrics;
    return kMetrics[2].metrics; // "HIGH", the model's default
}

// The contacts mode fits about four tabs, any other mode three. On 480x800 a contacts tab is
// int(471 * 0.28) = 131 wide, on 800x480 it is 791 / 4 = 197; in another mode at 480 it is 474 / 3
// = 158.
int ShareOptionRenderer::widthFor(const QString &mode, const QSize &screen)
{
    const int w = screen.width();
    if (mode == SHOW_CONTACTS)
        return w > screen.height() ? (w - 9) / 4 : int((w - 9) * 0.28);
    return (w - 6) / 3;
}

ShareOptionRenderer::Choice ShareOptionRenderer::choiceFor(
    const QString &mode, const QString &label)
{
    if (mode == SHOW_CONTACTS) {
        if (label == u"Buddies")
            return { u"My_Contacts"_s, u"Buddies"_s, true, false };
        if (label == u"Requests")
            return { u"My_Requests"_s, u"Requests"_s, true, false };
        if (label == u"Suggestions")
            return { u"Buddy_Suggestions"_s, u"Suggestions"_s, true, false };
        // Any label not matched above lands here, so an unknown or empty one acts as the phone
        // book; the notes branch below likewise falls back to showing all notes.
        return { u"Show_Phonebook"_s, u"Phonebook"_s, true, false };
    }
    if (label == u"Received")
        return { u"Received Notes"_s, u"Received Notes"_s, false, false };
    if (label == u"Sent")
        return { u"Shared Notes"_s, u"Shared Notes"_s, false, false };
    return { u"Show All Notes"_s, u"Show All Notes"_s, false, true };
}

ShareOptionRenderer::ShareOptionRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , labOption(new QLabel(this))
    , m_metrics(metricsFor(AppModel::getInstance().deviceRes))
{
    setObjectName(QStringLiteral("ShareOptionRenderer"));
    // The row promises to paint its whole rectangle, which paintEvent() does with one fill;
    // leaving part of it out would show stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(m_metrics.height);
    labOption->setObjectName(QStringLiteral("labOption"));
    labOption->setTextFormat(Qt::PlainText);
    labOption->setAlignment(Qt::AlignCenter);
    // The label covers the tab, so without this it would be the first to get the presses meant for
    // the row.
    labOption->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f(QStringLiteral("calibri"));
    f.setPixelSize(m_metrics.labelFont);
    labOption->setFont(f);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(labOption);
    m_follower = new StageFollower(this, [this] { applyWidth(); });
    setSelected(false);
}

void ShareOptionRenderer::setData(const QVariant &data)
{
    m_record = data.toMap();
    labOption->setText(m_record.value(kLabel).toString());
    // A record without the selected field reads as false, so a reused tab does not keep the state
    // of the record before.
    setSelected(m_record.value(kSelected).toBool());
    applyWidth();
}

void ShareOptionRenderer::setSelected(bool selected)
{
    m_selected = selected;
    m_record.insert(kSelected, selected);
    QPalette pal = labOption->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgb(selected ? SELECTED_TEXT : PLAIN_TEXT));
    labOption->setPalette(pal);
    update();
}

// The nearest ancestor that implements the host interface wins; only when there is none is the
// active screen tried. The result may be null, and callers must check it.
ShareOptionHost *ShareOptionRenderer::host() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *found = dynamic_cast<ShareOptionHost *>(w))
            return found;
    const Stage *stage = Stage::current();
    return stage && stage->screens()
        ? dynamic_cast<ShareOptionHost *>(stage->screens()->activeScreen())
        : nullptr;
}

void ShareOptionRenderer::applyWidth()
{
    const ShareOptionHost *owner = host();
    const Stage *stage = Stage::of(this);
    if (!stage)
        stage = Stage::current();
    // Without a measured stage the present width stays; the follower callback calls this method
    // again later.
    if (!stage || stage->width() <= 0)
        return;
    // With no host the mode is empty, which gives the three-tab width.
    setFixedWidth(widthFor(owner ? owner->screenMode() : QString(), stage->size()));
}

QSize ShareOptionRenderer::sizeHint() const
{
    return { width() > 0 ? width() : 160, m_metrics.height };
}

void ShareOptionRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(m_selected ? SELECTED_BACKGROUND : PLAIN_BACKGROUND));
}

void ShareOptionRenderer::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ShareOptionRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap)
        onClick();
}

void ShareOptionRenderer::onClick()
{
    // A tap on the selected tab ends here, so it does not broadcast its option a second time.
    if (m_selected || m_record.isEmpty())
        return;
    ShareOptionHost *owner = host();
    if (!owner)
        return; // a strip without its screen: nothing to adjust or ask
    // Copied before the records change, so both loops compare with the label that was tapped.
    const QString label = m_record.value(kLabel).toString();

    ObservableList<QVariant> &records = owner->optionRecords();
    for (qsizetype i = 0; i < records.size(); ++i) {
        // This is a copy of the record, hence the replace() below; records whose state already
        // fits are left alone, which spares the list needless changes.
        QVariantMap item = records.at(i).toMap();
        const bool selected = item.value(kLabel).toString() == label;
        if (item.value(kSelected).toBool() != selected) {
            item.insert(kSelected, selected);
            records.replace(i, item);
        }
    }
    for (ShareOptionRenderer *button : owner->optionButtons())
        if (button)
            button->setSelected(button->m_record.value(kLabel).toString() == label);
    // Covers this tab even when the host's button list does not contain it.
    setSelected(true);

    const Choice choice = choiceFor(owner->screenMode(), label);
    owner->setScreenAction(choice.action);
    if (choice.contacts)
        owner->setNoDataShown(false);
    else
        owner->setShareButtonShown(choice.shareShown);

    OptionDataClass data;
    data.Action = OPTION_CLICKED;
    data.Mode = NOTE_EDIT;
    data.Option = choice.option;
    // Sent after the screen's action is set, so a listener that reads the screen finds the new
    // one.
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}
