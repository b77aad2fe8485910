#pragma once

#include <QString>

// What the recogniser decodes with: an acoustic model folder, a
// pronunciation dictionary, and either a statistical language model or a
// JSGF grammar (a grammar wins when both are set).
//
// The whole model is one setting, "speech/model": a folder laid out like
// Debian's en-us package (the acoustic model is the subfolder holding
// "mdef", the dictionary the "*.dict" file, the grammar a "*.gram" file, else
// the language model "*.lm.bin" or "*.lm"). Unset, Debian's general en-us.
struct SpeechModel
{
    QString acousticModel;
    QString dictionary;
    QString languageModel;
    QString grammar;

    static constexpr const char *SETTING = "speech/model";
    static constexpr const char *DEFAULT_FOLDER = "/usr/share/pocketsphinx/model/en-us";

    // The model of a folder laid out as above; parts it lacks stay empty.
    static SpeechModel fromFolder(const QString &folder);
    // The folder named by the setting, else the default one.
    static SpeechModel fromSettings();
    // The acoustic model, the dictionary and a grammar or language model
    // exist as files.
    bool isComplete() const;
};
