/*
 * Picks the skin that draws a control: its class gives a kind, a dynamic property gives its style
 * name, and the pair is matched against a fixed table whose skin name goes to Skins::byName.
 * Changing the style name through setStyleName also makes the control take up the new look. A
 * control without a match ends with a null skin, so callers have to check.
 */
#include "skins/SkinStyleSheet.h"

#include "skins/SkinnedControl.h"
#include "skins/Skins.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextEdit>

namespace {

const char *const STYLE_NAME_PROPERTY = "styleName";

} // namespace

const QList<SkinStyleSheet::Rule> &SkinStyleSheet::rules()
{
    // Skin names have to equal a Skin::name() exactly; a misspelt one surfaces only as a null from
    // skinFor.
    static const QList<Rule> sheet {
        { QStringLiteral("CheckBox"), {}, QStringLiteral("CustomCheckBoxSkin") },
        { QStringLiteral("CheckBox"), QStringLiteral("tileOption_BIG"),
            QStringLiteral("CustomCheckBoxSkin_XXRes") },
        { QStringLiteral("CheckBox"), QStringLiteral("tileOption"),
            QStringLiteral("CustomSmallCheckBoxSkin") },
        { QStringLiteral("RadioButton"), {}, QStringLiteral("CustomRadioButtonSkin") },
        { QStringLiteral("RadioButton"), QStringLiteral("BIG"),
            QStringLiteral("CustomRadioButtonSkin_Large") },
        { QStringLiteral("ButtonBar"), {}, QStringLiteral("CustomButtonBarSkin") },
        { QStringLiteral("ButtonBar"), QStringLiteral("iconBar"),
            QStringLiteral("CustomIconButtonBarSkin") },
        { QStringLiteral("TextInput"), {}, QStringLiteral("TextInputSkin") },
        { QStringLiteral("TextInput"), QStringLiteral("dataInput"),
            QStringLiteral("DataInputSkin") },
        { QStringLiteral("TextArea"), {}, QStringLiteral("TextAreaSkin") },
        { QStringLiteral("Button"), {}, QStringLiteral("Mobile_Button_skin") },
    };
    return sheet;
}

QString SkinStyleSheet::controlKind(const QWidget *control)
{
    if (qobject_cast<const QCheckBox *>(control))
        return QStringLiteral("CheckBox");
    if (qobject_cast<const QRadioButton *>(control))
        return QStringLiteral("RadioButton");
    // Tested before the line edit, text edit and push button casts, so a control that also derives
    // from one of those keeps the kind it reports itself. A null control fails each cast and gets
    // the empty kind.
    if (const auto *own = dynamic_cast<const SkinnedControl *>(control))
        return own->skinKind();
    if (qobject_cast<const QLineEdit *>(control))
        return QStringLiteral("TextInput");
    if (qobject_cast<const QTextEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control))
        return QStringLiteral("TextArea");
    if (qobject_cast<const QPushButton *>(control))
        return QStringLiteral("Button");
    return {};
}

QString SkinStyleSheet::styleNameOf(const QWidget *control)
{
    return control ? control->property(STYLE_NAME_PROPERTY).toString() : QString();
}

void SkinStyleSheet::setStyleName(QWidget *control, const QString &styleName)
{
    if (auto *own = dynamic_cast<SkinnedControl *>(control)) {
        own->setStyleName(styleName);
        return;
    }
    control->setProperty(STYLE_NAME_PROPERTY, styleName);
    // Setting a dynamic property does not make the style revisit the control, so it is taken off
    // and put on again; the layout is told too, as the new skin may need another size.
    QStyle *style = control->style();
    style->unpolish(control);
    style->polish(control);
    control->updateGeometry();
    control->update();
}

QString SkinStyleSheet::skinNameFor(const QString &kind, const QString &styleName)
{
    // Comes before the loop, which would give this unlisted name the kind's default skin.
    if (styleName == QLatin1String(OWN_DRAWING))
        return {};
    QString fallback;
    for (const Rule &rule : rules()) {
        if (rule.kind != kind)
            continue;
        if (!styleName.isEmpty() && rule.styleName == styleName)
            return rule.skin;
        // Remembered, not returned, because a named row may follow: "CheckBox" with "tileOption"
        // passes this row and returns CustomSmallCheckBoxSkin two rows later, while "CheckBox"
        // with "BIG" matches no named row and gets CustomCheckBoxSkin.
        if (rule.styleName.isEmpty())
            fallback = rule.skin;
    }
    return fallback;
}

const Skin *SkinStyleSheet::skinFor(const QString &kind, const QString &styleName)
{
    const QString name = skinNameFor(kind, styleName);
    return name.isEmpty() ? nullptr : Skins::byName(name);
}

const Skin *SkinStyleSheet::skinFor(const QWidget *control)
{
    return skinFor(controlKind(control), styleNameOf(control));
}

SkinTheme &SkinStyleSheet::theme()
{
    // One shared, writable object; changing it repaints nothing by itself.
    static SkinTheme theme;
    return theme;
}
