#pragma once

#include <QString>
#include <QStringList>

// "look up info": a context look-up that no context answers. No command chain
// asks it.
class LookUpCommand
{
public:
    LookUpCommand() = delete;

    // True when the text asks to look up info or show tags; then it has
    // broadcast the text as an invalid command for a web search. `words` is
    // not read.
    static bool CheckLookUpCommand(const QString &text, const QStringList &words = {});
};
