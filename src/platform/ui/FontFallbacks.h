#pragma once

#include <QStringList>

namespace FontFallbacks {

// Reads the system's font configuration and its font list, which Qt's font
// database otherwise reads when it is first asked (several milliseconds of
// parsing). Needs no application object: called on a helper thread while
// the application is made, it leaves Qt's first question the list alone.
// Safe beside Qt's own reading (the configuration is loaded once per run);
// false when there is none.
bool readConfiguration();

// Looks up the fallback families of each family, as Qt does the first time
// it cannot open one (an alias such as "Sans Serif", or a family the system
// lacks). Qt keeps the answer for the run and for every thread, and finding
// it sorts every installed font under the font database's lock: called on a
// helper thread before the first text is measured, it leaves the UI thread
// only its own font engines to make.
void prepare(const QStringList &families);

} // namespace FontFallbacks
