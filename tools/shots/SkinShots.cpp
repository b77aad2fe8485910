// The skins sheet: every skin of the standard controls in each of its
// states, drawn by its own painter, and the controls themselves dressed by
// the skin style.

#include "Shots.h"
#include "com/components/controls/ButtonBar.h"
#include "com/model/AppModel.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/IconDrawing.h"
#include "skins/ButtonBarSkins.h"
#include "skins/SkinLayer.h"
#include "skins/SkinStyle.h"
#include "skins/SkinStyleSheet.h"
#include "skins/Skins.h"
#include "skins/TextSkins.h"
#include "skins/ToggleSkins.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>

namespace {

using CellPainter = std::function<void(QPainter &, const QRect &, const QString &state)>;

// One state of one skin, with the state's name under it.
class StateCell : public QWidget
{
public:
    // height is the room asked for the skin; the caption's strip comes on top of it.
    StateCell(QString state, CellPainter painter, int height, QWidget *parent)
        : QWidget(parent)
        , m_state(std::move(state))
        , m_painter(std::move(painter))
    {
        setMinimumHeight(height + CAPTION);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Leaves a margin of 4 at the sides and 2 at the top. A cell made with height 44 is at
        // least 60 high and gives its painter 42.
        const QRect area = rect().adjusted(4, 2, -4, -CAPTION);
        m_painter(p, area, m_state);
        // The caption's font and pen are set after the painter has run, so the skin starts from
        // the widget's own font and its leftovers do not change the caption.
        QFont caption = font();
        caption.setPixelSize(11);
        p.setFont(caption);
        p.setPen(QColor(0x6B, 0x78, 0x86));
        p.drawText(rect().adjusted(0, height() - CAPTION, 0, 0), Qt::AlignCenter, m_state);
    }

private:
    static constexpr int CAPTION = 16;
    QString m_state;
    CellPainter m_painter;
};

QLabel *heading(const QString &text, int pixels, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The sheet's title, at 20 pixels, comes out semi-bold; skin names, at 14, stay regular.
    label->setStyleSheet(
        QStringLiteral("QLabel { color: #33475B; font-size: %1px; font-weight: %2; }")
            .arg(pixels)
            .arg(pixels > 16 ? 600 : 400));
    return label;
}

// A single column that grows downwards: the title first, then whatever addStates() and addRow()
// append, in the order of the calls. finish() has to come last.
class SkinSheetScreen : public Screen
{
public:
    explicit SkinSheetScreen(const QString &title)
        : Screen(QStringLiteral("SkinSheet"))
        , m_layout(new QVBoxLayout(this))
    {
        // Makes Qt fill the widget with the palette's Window colour, which is set just below.
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor(0xF4, 0xF6, 0xF8));
        setPalette(palette);
        m_layout->setContentsMargins(12, 10, 12, 10);
        m_layout->setSpacing(6);
        m_layout->addWidget(heading(title, 20, this));
    }

    // Every state of the skin, a row of cells wrapped to the screen's width.
    void addStates(const QString &skinName, int cellHeight, int cellWidth, const CellPainter &paint)
    {
        // The result is used at once, so skinName has to be a name that Skins knows.
        const Skin *skin = Skins::byName(skinName);
        m_layout->addWidget(heading(skinName, 14, this));
        auto *grid = new QGridLayout;
        grid->setSpacing(2);
        const QStringList states = skin->table().stateNames();
        // The 24 is the layout's left and right margin of 12 each. A width of 480 with cells of
        // 118 gives 456 / 118 = 3 columns, so the fourth state starts the second row. The lower
        // bound of 1 keeps the division and remainder below from dividing by zero on a narrow
        // screen.
        const int columns = qBound(
            1, (Stage::currentProfile().size.width() - 24) / cellWidth, int(states.size()));
        for (int i = 0; i < states.size(); ++i)
            grid->addWidget(
                new StateCell(states.at(i), paint, cellHeight, this), i / columns, i % columns);
        m_layout->addLayout(grid);
    }

    // An empty title adds no heading, so the row reads as a continuation of the one above. The
    // controls come in without a parent and belong to the sheet afterwards.
    void addRow(const QString &title, const QList<QWidget *> &controls)
    {
        if (!title.isEmpty())
            m_layout->addWidget(heading(title, 14, this));
        auto *row = new QHBoxLayout;
        const bool low = AppModel::getInstance().deviceRes == ResolutionManager::LOW;
        for (QWidget *control : controls) {
            control->setParent(this);
            // As a screen lays a button out on "LOW": at least a finger's
            // height, the skin drawing its face in the middle.
            if (low && qobject_cast<QAbstractButton *>(control))
                control->setMinimumHeight(
                    qMax(control->minimumHeight(), ReadableSize::LOW_TARGET_PX));
            row->addWidget(control);
        }
        m_layout->addLayout(row);
    }

    // The stretch takes up the spare height, which would otherwise be shared out between the rows
    // and pull them apart.
    void finish() { m_layout->addStretch(1); }

private:
    QVBoxLayout *m_layout;
};

void addCheckBoxes(SkinSheetScreen &sheet)
{
    for (const char *name :
        { "CustomSmallCheckBoxSkin", "CustomCheckBoxSkin", "CustomCheckBoxSkin_XXRes" }) {
        // The cast result is used without a branch for null, so each name listed has to belong to
        // a CheckBoxSkin. The painter keeps the pointer and uses it on each repaint, so the skin
        // has to outlive the sheet.
        const auto *skin = dynamic_cast<const CheckBoxSkin *>(Skins::byName(QLatin1String(name)));
        const int side = skin->layout().box;
        // A cell is at least 118 wide to leave room for the state's name; only a box wider than 94
        // makes it grow.
        sheet.addStates(skin->name(), side + 8, qMax(118, side + 24),
            [skin, side](QPainter &p, const QRect &area, const QString &state) {
                // Centres a control 4 wider than the box: for a side of 20 it starts 12 left of
                // the centre and is 24 wide.
                const QRect control(
                    area.center().x() - side / 2 - 2, area.top(), side + 4, area.height());
                skin->paint(p, skin->look(state), control, ToggleFace {}, SkinStyleSheet::theme());
            });
    }
}

void addRadioButtons(SkinSheetScreen &sheet)
{
    for (const char *name : { "CustomRadioButtonSkin", "CustomRadioButtonSkin_Large" }) {
        const auto *skin
            = dynamic_cast<const RadioButtonSkin *>(Skins::byName(QLatin1String(name)));
        // Same sizing as for the check boxes, with the diameter in place of the box; here the skin
        // gets the cell's whole area.
        sheet.addStates(skin->name(), skin->diameter() + 8, qMax(118, skin->diameter() + 24),
            [skin](QPainter &p, const QRect &area, const QString &state) {
                skin->paint(p, skin->look(state), area, false);
            });
    }
}

void addTextFields(SkinSheetScreen &sheet)
{
    for (const char *name : { "TextInputSkin", "DataInputSkin", "TextAreaSkin" }) {
        const auto *skin = dynamic_cast<const TextSkin *>(Skins::byName(QLatin1String(name)));
        const bool area = skin->name() == QLatin1String("TextAreaSkin");
        // The text area gets a fixed 64 so that it shows as a box of several lines; the other two
        // use the skin's least height.
        sheet.addStates(skin->name(), area ? 64 : TextSkin::MIN_HEIGHT, 200,
            [skin, area](QPainter &p, const QRect &cell, const QString &state) {
                const SkinLook look = skin->look(state);
                QFont font = p.font();
                font.setPixelSize(15);
                const QRect text = area ? cell.adjusted(10, 8, -10, -(cell.height() - 28))
                                        : cell.adjusted(10, 0, -10, -2);
                skin->paint(p, look, cell, text, QStringLiteral("Alert"), font,
                    Qt::AlignLeft | Qt::AlignVCenter);
                // In a prompt state the skin has been handed the prompt "Alert" to draw, and a
                // value painted on top would overlap it. The other states get a sample value,
                // drawn with the look's opacity.
                if (look.shows(QStringLiteral("promptDisplay")))
                    return;
                // What the control itself draws over the skin.
                paintAsLayer(p, cell, look.opacity, [&](QPainter &q) {
                    q.setFont(font);
                    q.setPen(QColor(0x22, 0x22, 0x22));
                    q.drawText(text, int(Qt::AlignLeft | Qt::AlignVCenter),
                        QStringLiteral("15 minutes before"));
                });
            });
    }
}

QImage noteIcon()
{
    const int sizes[] { 24, 36, 48 };
    // barPictureGroup() is used as an index, so it has to stay within 0 to 2; group 1 picks 36.
    return IconDrawing::render(QLatin1StringView("card/notebook.svg"),
        sizes[barPictureGroup(AppModel::getInstance().deviceRes)]);
}

void addBarButtons(SkinSheetScreen &sheet)
{
    // The rows live only as long as this function, while the cells paint later. What a painter
    // needs is therefore copied out of the row first.
    const struct
    {
        const ButtonBarButtonSkin *skin;
        QString label;
    } rows[] {
        { &Skins::customButtonBarMiddleButtonSkin(), QStringLiteral("Notes") },
        { &Skins::customIconButtonBarMiddleButtonSkin(), QStringLiteral("Share ") },
    };
    for (const auto &row : rows) {
        const ButtonBarButtonSkin *skin = row.skin;
        const ButtonBarItem item { row.label, {} };
        QFont font;
        // Measured for the current resolution, so the cells follow the size the skin asks for; 16
        // more in width keeps neighbours apart.
        const QSize size = skin->sizeFor(&item, AppModel::getInstance().deviceRes, font);
        sheet.addStates(skin->name(), size.height(), size.width() + 16,
            [skin, item, size](QPainter &p, const QRect &cell, const QString &state) {
                // Centres the button across the cell at its measured width.
                const QRect button(
                    cell.center().x() - size.width() / 2, cell.top(), size.width(), cell.height());
                // item is the painter's own copy, so its address stays valid for as long as the
                // cell holds the painter.
                skin->paint(p, skin->look(state), button, &item, AppModel::getInstance().deviceRes,
                    p.font());
            });
    }
}

// Makes a bar of three items without pictures of their own; the style name decides between the
// plain labels and the icon bar's. The caller hands it to addRow(), which gives it a parent.
ButtonBar *bar(const QString &styleName, bool enabled)
{
    auto *bar = new ButtonBar;
    bar->setStyleName(styleName);
    if (styleName.isEmpty()) {
        bar->setItems({ { QStringLiteral("Notes"), {} }, { QStringLiteral("Events"), {} },
            { QStringLiteral("To-dos"), {} } });
    } else {
        bar->setItems({ { QStringLiteral("My Profile "), {} }, { QStringLiteral("Search"), {} },
            { QStringLiteral("Share "), {} } });
    }
    // Set after the items, which the index refers to. With the middle one selected, each bar shows
    // a selected button between two unselected ones.
    bar->setSelectedIndex(1);
    bar->setEnabled(enabled);
    return bar;
}

// Dresses the control before naming its style, and returns it so that creation and dressing fit in
// one expression. An empty styleName leaves the default style in place.
template <class Control> Control *dressed(Control *control, const QString &styleName = {})
{
    SkinStyle::dress(control);
    if (!styleName.isEmpty())
        SkinStyleSheet::setStyleName(control, styleName);
    return control;
}

QPushButton *button(const QString &text, const std::function<void(QPushButton &)> &arrange)
{
    auto *b = dressed(new QPushButton(text));
    // arrange puts the button into the state to be shown, such as down or disabled, on a button
    // that is already dressed.
    arrange(*b);
    // A lower limit only: on "LOW" addRow() raises it if a finger's height is more than 44.
    b->setMinimumHeight(44);
    return b;
}

void addBarsAndButtons(SkinSheetScreen &sheet)
{
    // The headings name the states in the order they are drawn; the disabled bar follows in a row
    // without a title.
    sheet.addRow(QStringLiteral("CustomButtonBarSkin: normal, disabled"), { bar({}, true) });
    sheet.addRow({}, { bar({}, false) });
    sheet.addRow(QStringLiteral("CustomIconButtonBarSkin: normal, disabled"),
        { bar(QStringLiteral("iconBar"), true) });
    sheet.addRow({}, { bar(QStringLiteral("iconBar"), false) });
    sheet.addRow(QStringLiteral("Mobile_Button_skin: up, down, disabled"),
        { button(QStringLiteral("Done"), [](QPushButton &) {}),
            button(QStringLiteral("Done"), [](QPushButton &b) { b.setDown(true); }),
            button(QStringLiteral("Done"), [](QPushButton &b) { b.setEnabled(false); }) });
}

QCheckBox *checkBox(
    const QString &text, const QString &styleName, bool checked, bool enabled = true)
{
    auto *box = dressed(new QCheckBox(text), styleName);
    box->setChecked(checked);
    box->setEnabled(enabled);
    return box;
}

QRadioButton *radio(const QString &styleName, bool checked, bool enabled = true)
{
    auto *r = dressed(new QRadioButton(QStringLiteral("never shown")), styleName);
    r->setChecked(checked);
    r->setEnabled(enabled);
    // Qt lets only one auto-exclusive radio button under the same parent stay checked. addRow()
    // puts all five under the sheet, and three of them are meant to be shown checked.
    r->setAutoExclusive(false);
    return r;
}

void addLiveControls(SkinSheetScreen &sheet)
{
    sheet.addRow(QStringLiteral("Check boxes: tileOption, default, tileOption_BIG"),
        { checkBox(QStringLiteral("Don't show"), QStringLiteral("tileOption"), true),
            checkBox(QStringLiteral("Daily"), {}, false),
            checkBox(QStringLiteral("All"), QStringLiteral("tileOption_BIG"), true) });
    sheet.addRow(QStringLiteral("Radio buttons: default, BIG"),
        { radio({}, false), radio({}, true), radio({}, true, false),
            radio(QStringLiteral("BIG"), false), radio(QStringLiteral("BIG"), true) });

    // A field without text shows its placeholder, so this one and the disabled one below show
    // prompts, while the dataInput one shows a value.
    auto *prompt = dressed(new QLineEdit);
    prompt->setPlaceholderText(QStringLiteral("Title"));
    auto *data = dressed(new QLineEdit(QStringLiteral("Every week")), QStringLiteral("dataInput"));
    auto *disabled = dressed(new QLineEdit);
    disabled->setPlaceholderText(QStringLiteral("Location"));
    disabled->setEnabled(false);
    sheet.addRow(
        QStringLiteral("Text inputs: prompt, dataInput, disabled with prompt"), { prompt });
    sheet.addRow({}, { data });
    sheet.addRow({}, { disabled });
    auto *area = dressed(new QPlainTextEdit);
    area->setPlaceholderText(QStringLiteral("Write your note"));
    area->setFixedHeight(90);
    sheet.addRow(QStringLiteral("Text area"), { area });
    // Unlike the bars made by bar(), these items carry images, so the two rows show the same style
    // with and without icons of the items' own.
    auto *own = new ButtonBar;
    own->setStyleName(QStringLiteral("iconBar"));
    own->setItems(
        { { QStringLiteral("Notes"), noteIcon() }, { QStringLiteral("Share"), noteIcon() } });
    sheet.addRow(QStringLiteral("Icon bars: fixed pictures, own icons"),
        { bar(QStringLiteral("iconBar"), true) });
    sheet.addRow({}, { own });
}

void show(Stage &stage, const QString &title, std::function<void(SkinSheetScreen &)> fill)
{
    // The stage is given a function that builds the screen, with title and fill copied into it, so
    // it does not depend on this call's arguments still being there.
    stage.screens()->pushScreen([title, fill] {
        auto *sheet = new SkinSheetScreen(title);
        fill(*sheet);
        // After fill, so that the stretch ends up below the last row.
        sheet->finish();
        return sheet;
    });
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "skins-checkboxes", Qt::Vertical,
            [](Stage &s) { show(s, QStringLiteral("Check-box skins"), addCheckBoxes); } },
        { "skins-radios", Qt::Vertical,
            [](Stage &s) { show(s, QStringLiteral("Radio-button skins"), addRadioButtons); } },
        { "skins-text", Qt::Vertical,
            [](Stage &s) { show(s, QStringLiteral("Text skins"), addTextFields); } },
        { "skins-bars", Qt::Vertical,
            [](Stage &s) {
                // Two fills share this sheet: the skins painted state by state come first, the
                // live bars and buttons under them.
                show(s, QStringLiteral("Bar and button skins"), [](SkinSheetScreen &sheet) {
                    addBarButtons(sheet);
                    addBarsAndButtons(sheet);
                });
            } },
        { "skins-controls", Qt::Vertical,
            [](Stage &s) { show(s, QStringLiteral("Dressed controls"), addLiveControls); } },
    };
} };

} // namespace
