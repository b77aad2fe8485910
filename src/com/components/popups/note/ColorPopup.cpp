/*
 * Shows a grid of colour swatches and hands on the chosen colour: broadcast as an event when
 * noteID is empty, otherwise passed to NotesDAO for that note. selColor carries the choice from
 * the opener through completeCreation and choose to done, with 0 standing for no colour. Cancel
 * and an outside tap close without handing anything on; the tap fades the pop-up first, and while
 * m_fade is set the swatches and buttons do nothing. Sizes follow the density class and are set
 * during layout.
 */
#include "com/components/popups/note/ColorPopup.h"

#include "com/components/popups/DialogLook.h"
#include "com/components/renderers/ColorSwatchRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/NoteColorPalette.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// MEDIUM, HIGH and an unknown class share the 500 at the end. updateLayout cuts the result to the
// stage width.
int ColorPopup::widthFor(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::LOW)
        return 420;
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return 540;
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return 700;
    return 500;
}

// Initialisers run in the order the members are declared: m_grid has to be declared before
// m_gridLayout, and m_buttonRow before the buttons and the divider built on it.
ColorPopup::ColorPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_heading(new QLabel(HEADING, this))
    , m_grid(new QWidget(this))
    , m_gridLayout(new QGridLayout(m_grid))
    , m_buttonRow(new QWidget(this))
    , m_btnDone(new QPushButton(DONE, m_buttonRow))
    , m_divider(new QWidget(m_buttonRow))
    , m_btnCancel(new QPushButton(CANCEL, m_buttonRow))
{
    // The outside tap fades the picker out before it closes.
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(
        QStringLiteral("ColorPopup { background: #FFFFFF; }"
                       "QLabel#heading { background: #33475B; color: #FFFFFF; }"
                       "QWidget#buttonRow { border-top: 1px solid #C8CED4; }"
                       "QWidget#divider { background: #C8CED4; }"
                       "QPushButton { border: none; background: #FFFFFF; color: #1C6FB8; }"
                       "QPushButton:pressed { background: #D5E5F4; }"));

    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setContentsMargins(16, 12, 16, 12);
    m_heading->setTextFormat(Qt::PlainText);

    m_grid->setObjectName(QStringLiteral("swatches"));
    for (const NoteColorPalette::Entry &entry : NoteColorPalette::ENTRIES) {
        auto *swatch = new ColorSwatchRenderer(m_grid);
        swatch->setObjectName(QStringLiteral("swatch%1").arg(entry.id));
        swatch->setData(QVariantMap { { ColorSwatchRenderer::COLOR_KEY, entry.color } });
        connect(swatch, &ColorSwatchRenderer::tapped, this, &ColorPopup::choose);
        const int index = int(m_swatches.size());
        // Fills row by row in palette order. With 4 columns, for example, index 5 would go to row
        // 1, column 1, counted from 0.
        m_gridLayout->addWidget(swatch, index / COLUMNS, index % COLUMNS, Qt::AlignCenter);
        m_swatches.append(swatch);
    }

    m_buttonRow->setObjectName(QStringLiteral("buttonRow"));
    m_buttonRow->setAttribute(Qt::WA_StyledBackground);
    m_btnDone->setObjectName(DONE);
    m_btnCancel->setObjectName(CANCEL);
    m_divider->setObjectName(QStringLiteral("divider"));
    m_divider->setAttribute(Qt::WA_StyledBackground);
    m_divider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    for (QPushButton *b : { m_btnDone, m_btnCancel }) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_btnDone, &QPushButton::clicked, this, &ColorPopup::done);
    connect(m_btnCancel, &QPushButton::clicked, this, [this] {
        // During the fade the close is already on its way.
        if (!m_fade)
            close();
    });
    connect(this, &Popup::outsideTapped, this, &ColorPopup::startFadeOut);

    auto *row = new QHBoxLayout(m_buttonRow);
    // The 1 at the top keeps the row's border line free; the buttons have a white background and
    // would cover it.
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_btnDone, 1);
    row->addWidget(m_divider);
    row->addWidget(m_btnCancel, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_heading);
    column->addWidget(m_grid);
    column->addWidget(m_buttonRow);
}

void ColorPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &data) {
        auto *popup = new ColorPopup;
        popup->applyFields(data.toMap());
        return popup;
    });
}

void ColorPopup::applyFields(const QVariantMap &fields)
{
    // An absent key leaves the field as it was. A colour that cannot be read as a number becomes
    // 0, which done treats as no choice.
    if (fields.contains(QStringLiteral("selColor")))
        selColor = fields.value(QStringLiteral("selColor")).toInt();
    if (fields.contains(QStringLiteral("noteID")))
        noteID = fields.value(QStringLiteral("noteID")).toString();
}

// The timer is bound to this object, so it does not fire once the pop-up is deleted.
void ColorPopup::onOpened()
{
    // Fields set right after opening are read on the next turn.
    QTimer::singleShot(0, this, &ColorPopup::completeCreation);
}

void ColorPopup::completeCreation()
{
    // The pop-up may have been closed again before the timer fired.
    if (m_creationComplete || !isOpen())
        return;
    m_creationComplete = true;
    if (Stage *s = stage())
        s->clearKeyboardFocus();
    for (ColorSwatchRenderer *swatch : m_swatches)
        swatch->setChosen(swatch->color() == selColor);
}

// All marks go first, then the first swatch of that colour gets one, so at most one is marked. A
// colour outside the palette would leave none marked and still become selColor.
void ColorPopup::choose(int color)
{
    if (m_fade)
        return;
    for (ColorSwatchRenderer *swatch : m_swatches)
        swatch->setChosen(false);
    for (ColorSwatchRenderer *swatch : m_swatches) {
        if (swatch->color() == color) {
            swatch->setChosen(true);
            break;
        }
    }
    selColor = color;
}

void ColorPopup::done()
{
    if (m_fade)
        return;
    // The pop-up stays open, so the user can still pick a colour or cancel.
    if (selColor == 0) {
        ToastNotification::ShowToastMessage(NO_COLOR);
        return;
    }
    if (noteID.isEmpty()) {
        OptionDataClass data;
        data.Action = COLOR_CHANGED;
        data.noteColor = selColor;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    } else {
        NotesDAO().updateNoteColor(selColor, noteID, true);
    }
    close();
}

void ColorPopup::startFadeOut()
{
    // A second tap during the fade must not start another animation.
    if (m_fade || !isOpen())
        return;
    m_fade = fadeOutThen(FADE_MS, [this] { close(); });
}

void ColorPopup::onClosed()
{
    // A close by another route can come in mid-fade; the animation is not left running on a closed
    // pop-up.
    if (m_fade)
        m_fade->stop();
    if (Stage *s = stage())
        s->clearKeyboardFocus();
}

void ColorPopup::applyDensity(const QString &deviceRes, int shorterSide)
{
    const DialogLook::Sizes sizes = DialogLook::sizesFor(deviceRes, shorterSide);
    m_buttonRow->setFixedHeight(sizes.buttonRowHeight);
    for (QPushButton *b : { m_btnDone, m_btnCancel })
        DialogLook::setPixelFont(b, sizes.buttonFont);
    m_divider->setFixedWidth(sizes.dividerWeight);
    DialogLook::setPixelFont(m_heading, sizes.headFont, true);
    if (sizes.headHeight > 0)
        m_heading->setFixedHeight(sizes.headHeight);

    const ColorSwatchRenderer::Metrics metrics = ColorSwatchRenderer::metricsFor(deviceRes);
    for (ColorSwatchRenderer *swatch : m_swatches)
        swatch->setMetrics(metrics);
    // A fifth of the swatch in whole pixels, used between the swatches and around the grid: a size
    // of 64 gives 12.
    const int gap = metrics.size / 5;
    m_gridLayout->setContentsMargins(gap, gap, gap, gap);
    m_gridLayout->setSpacing(gap);
}

void ColorPopup::updateLayout(const QSize &stageSize)
{
    const AppModel &model = AppModel::getInstance();
    // Fonts, swatch sizes and gaps have to be set before the height is taken, which comes from the
    // layout's size hint.
    if (m_densityGate.changed(model.deviceRes, model.stageWidth))
        applyDensity(model.deviceRes, model.stageWidth);
    // A HIGH device asks for 500, so a stage 480 wide gives 480 and one 720 wide gives 500.
    setFixedWidth(qMin(widthFor(model.deviceRes), stageSize.width()));
    setFixedHeight(qMin(layout()->totalSizeHint().height(), stageSize.height()));
}
