#pragma once

#include "skins/SkinTheme.h"

#include <QList>
#include <QString>

class QWidget;
class Skin;

// The app's style sheet for skins: which skin dresses a control, by the
// control's kind and its style name, and the theme colours the skins take.
// A style name the sheet does not list for a kind gets the kind's default.
namespace SkinStyleSheet {

struct Rule
{
    QString kind; // "CheckBox", "RadioButton", "ButtonBar", "TextInput", "TextArea", "Button"
    QString styleName; // empty: the kind's default
    QString skin;
};

const QList<Rule> &rules();

// The style name of a control that draws itself (a text field inside an
// input that paints its own frame): no skin dresses it, whatever its kind.
inline constexpr const char *OWN_DRAWING = "ownDrawing";

// The kind of a control; empty for a control no skin dresses.
QString controlKind(const QWidget *control);
QString styleNameOf(const QWidget *control);
// Sets the style name that the sheet matches and has the control's style
// dress it anew.
void setStyleName(QWidget *control, const QString &styleName);

QString skinNameFor(const QString &kind, const QString &styleName);
const Skin *skinFor(const QString &kind, const QString &styleName);
const Skin *skinFor(const QWidget *control);

// The theme of the run; skins read it when they draw.
SkinTheme &theme();

} // namespace SkinStyleSheet
