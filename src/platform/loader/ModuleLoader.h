#pragma once

#include <QString>
#include <atomic>

// Loads the app's modules: code built apart so that the libraries it
// carries cost a start-up nothing, loaded at its first use.
//
// A module is taken only from an absolute path, never searched for: a
// library name without a folder would be looked up through the loader's
// search path, and a module anyone else may replace is code run unchecked.
//
// An interface a module gives names it (NAME, for the reasons given), its
// one exported symbol (ENTRY, of type Entry: Interface *(int version), null
// for a version it was not built for), its VERSION and, for
// LoadedModule, the path the build set (builtPath()).
class ModuleLoader
{
public:
    ModuleLoader() = delete;

    // The module at `path`: an absolute path to a file that neither it nor
    // its folder lets anyone but its owner change. Null with the reason
    // (the system's own, where the loader refused it) otherwise. A module
    // once loaded stays loaded.
    template <class Interface> static Interface *load(const QString &path, QString *error)
    {
        void *handle = nullptr;
        auto entry = reinterpret_cast<typename Interface::Entry>(
            open(path, Interface::NAME, Interface::ENTRY, &handle, error));
        if (!entry)
            return nullptr;
        Interface *made = entry(Interface::VERSION);
        if (!made)
            refuseVersion(path, Interface::NAME, handle, error);
        return made;
    }

private:
    // The entry point, its library's handle in `handle`.
    static void *open(
        const QString &path, const char *name, const char *entry, void **handle, QString *error);
    static void refuseVersion(const QString &path, const char *name, void *handle, QString *error);
};

// The module of `Interface` at the path the build set, loaded on the first
// call from any thread.
template <class Interface> class LoadedModule
{
public:
    LoadedModule() = delete;

    // Null when it does not load (then `error`, when given, says why, each
    // time).
    static Interface *get(QString *error = nullptr)
    {
        static const Loaded loaded = [] {
            Loaded l;
            l.made = ModuleLoader::load<Interface>(Interface::builtPath(), &l.error);
            s_loaded.store(l.made != nullptr);
            return l;
        }();
        if (!loaded.made && error)
            *error = loaded.error;
        return loaded.made;
    }

    // get() has loaded the module.
    static bool isLoaded() { return s_loaded.load(); }

private:
    struct Loaded
    {
        Interface *made = nullptr;
        QString error;
    };
    static inline std::atomic<bool> s_loaded { false };
};
