#pragma once

#include "com/model/AppModel.h"

#include <QCoreApplication>
#include <QImage>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

// An icon catalogue hands out the pictures of its keys for the density class
// of the device. A catalogue is written as data:
//
//   constexpr const char *SETS[] { "LDPI", "HDPI", "XXHDPI" };   // columns
//   constexpr IconCatalogueDefinition::Served SERVED[] {         // deviceRes -> set
//       { "LOW", "LDPI" }, { "MEDIUM", "LDPI" }, { "HIGH", "HDPI" }, { nullptr, "XXHDPI" } };
//   constexpr IconCatalogueDefinition::Held HELD[] {             // deviceRes -> sets kept
//       { "LOW", { "LDPI" } }, ..., { nullptr, { "XXHDPI" } } };
//   constexpr IconCatalogueDefinition::Picture PICTURES[] {      // name -> drawing, pixels
//       { "notebook160", "card/notebook.svg", 24 }, ... };
//   constexpr IconCatalogueDefinition::Key KEYS[] {              // key -> picture per set
//       { "Card_Notebook", { "notebook160", "notebook240_h", "notebook320_xx" } },
//       { "Bullet", { "bullet160", IconCatalogue::SAME, IconCatalogue::SAME } }, ... };
//
// A cell "same" takes the picture of the cell to its left; a null cell means the
// key is not in that set. A row whose deviceRes is null matches any other text
// (put it last). Pictures named in `alwaysHeld` are never released; every
// other picture is held only while one of the sets that use it is held for the
// density group at construction. Drawings live under assets/icons/ and are
// packaged as ":/icons/<file>" by their resource block (new files need no
// build edit).
//
// A catalogue class derives from SingleIconCatalogue<Itself> (getInstance, the
// "Instance error" guard, getIcon with the fallback AppModel.otherIcon()) and
// reads the pictures it exposes by name with picture(), in its constructor or,
// for one no first screen shows, at its use.
struct IconCatalogueDefinition
{
    static constexpr int MAX_SETS = 5;

    struct Served
    {
        const char *deviceRes; // null: any other text
        const char *set;
    };
    struct Held
    {
        const char *deviceRes; // null: any other text
        std::array<const char *, MAX_SETS> sets;
    };
    struct Picture
    {
        const char *name;
        const char *file; // under ":/icons/"
        int width;
        int height = 0; // 0: from the drawing's proportions
    };
    struct Key
    {
        const char *key;
        std::array<const char *, MAX_SETS> cells; // one per set, in the order of sets
    };

    std::span<const char *const> sets;
    std::span<const Served> served;
    std::span<const Held> held;
    std::span<const Picture> pictures;
    std::span<const Key> keys;
    std::span<const char *const> alwaysHeld;
};

// The pictures of one catalogue for the density group it was built for, and
// the key lookup. Usable on its own (the shots and tests build one per
// density class); the app reaches it only through the single catalogues.
class IconCatalogue
{
public:
    static constexpr const char *SAME = "same";

    // Holds the pictures of that density class; the others stay null. They
    // are rendered on helper threads from here on (or from
    // releaseHelpers()), and a picture asked for before its turn is rendered
    // (or waited for) at once, so a screen waits only for the pictures it
    // shows. A malformed definition (an unknown set or picture name, "same"
    // in the first column) throws std::logic_error.
    IconCatalogue(const IconCatalogueDefinition &definition, QStringView deviceRes);
    IconCatalogue(const IconCatalogue &) = delete;
    IconCatalogue &operator=(const IconCatalogue &) = delete;
    ~IconCatalogue();

    // Stops the helper threads once they have rendered what they are on; the
    // pictures left are rendered when asked for.
    void stopRendering();

    // While held, a catalogue made starts no helper threads: its pictures
    // are rendered when asked for, and releaseHelpers() starts the helpers
    // of every catalogue made meanwhile. The app holds them until its first
    // screen is out, so they take no processor time from it.
    static void holdHelpers();
    static void releaseHelpers();

    // The set serving that density class, as an index into definition().sets.
    int setFor(QStringView deviceRes) const;

    // The picture of the key in the set serving deviceRes, or the fallback when
    // that set has no such key. Keys are exact text; a QVariant counts only
    // when it holds a QString. Nothing is allocated.
    const QImage &icon(QStringView key, QStringView deviceRes, const QImage &fallback) const;
    const QImage &icon(QLatin1StringView key, QStringView deviceRes, const QImage &fallback) const;
    const QImage &icon(const QVariant &key, QStringView deviceRes, const QImage &fallback) const;

    // The picture of that name (null once released, and for an unknown name).
    const QImage &picture(QLatin1StringView name) const;
    bool isHeld(QLatin1StringView name) const { return !picture(name).isNull(); }

    const IconCatalogueDefinition &definition() const { return m_definition; }

private:
    template <typename Text> int findKey(Text key) const;
    int pictureIndex(QLatin1StringView name) const;
    const QImage &cell(int key, int set, const QImage &fallback) const;
    // The picture, rendered first if it is held and not yet drawn.
    const QImage &rendered(std::size_t picture) const;
    // Each drawing is parsed once however many of its sizes are held.
    void renderDrawing(std::size_t drawing) const;
    void startHelpers();

    const IconCatalogueDefinition &m_definition;
    int m_setCount = 0;
    mutable std::vector<QImage> m_pictures; // as definition().pictures
    struct Drawing
    {
        QString file;
        std::vector<std::size_t> pictures;
    };
    std::vector<Drawing> m_drawings; // of the held pictures
    std::vector<int> m_drawingOf; // per picture, -1: not held
    // Per drawing: 0 to do, 1 being rendered, 2 done (its pictures are set).
    std::unique_ptr<std::atomic<int>[]> m_drawingState;
    std::atomic<std::size_t> m_nextDrawing { 0 };
    std::atomic<bool> m_stopping { false };
    std::vector<std::thread> m_helpers;
    std::vector<short> m_cells; // picture index per key and set, -1: not in the set
    std::vector<QString> m_keys;
    std::vector<unsigned> m_keyHashes;
    std::vector<short> m_slots; // open addressing over key indexes, -1: empty
    struct ServedRow
    {
        QLatin1StringView deviceRes;
        int set;
    };
    std::vector<ServedRow> m_served; // the named rows of definition().served
    int m_servedOtherwise = 0;
    unsigned m_slotMask = 0;
};

// One catalogue per run, made by getInstance(). Constructing another throws
// std::logic_error("Instance error") before anything is created. Lookups read
// AppModel.deviceRes on every call and answer AppModel.otherIcon() for a key the
// serving set lacks.
template <class Model> class SingleIconCatalogue : public IconCatalogue
{
public:
    class Token
    {
        friend class SingleIconCatalogue;
        Token() = default;
    };

    static Model &getInstance()
    {
        if (Model *made = s_instance.load(std::memory_order_acquire))
            return *made;
        const std::lock_guard lock(s_making);
        if (Model *made = s_instance.load(std::memory_order_relaxed))
            return *made;
        // Lives until the process ends, like AppModel; its helper threads
        // end with the application object.
        auto *made = new Model(&ownToken());
        if (!std::exchange(s_stopsAtExit, true))
            qAddPostRoutine([] {
                if (Model *last = s_instance.load())
                    last->stopRendering();
            });
        s_instance.store(made, std::memory_order_release);
        return *made;
    }

    // The next getInstance() makes the catalogue anew, for the density class
    // set by then. Only for a process that plays one device after another
    // (the tests): the app sets its class once, before any catalogue. The
    // catalogue made before stays alive, as its pictures may still be held.
    static void forgetInstance()
    {
        const std::lock_guard lock(s_making);
        if (Model *made = s_instance.exchange(nullptr)) {
            made->stopRendering();
            // Still reached, by a list never freed: a leak checker would
            // take it for lost.
            forgotten().push_back(made);
        }
        s_constructed = false;
    }

    const QImage &getIcon(const QVariant &key) const
    {
        return icon(key, oApp.deviceRes, oApp.otherIcon());
    }
    const QImage &getIcon(const QString &key) const
    {
        return icon(QStringView(key), oApp.deviceRes, oApp.otherIcon());
    }
    const QImage &getIcon(QStringView key) const
    {
        return icon(key, oApp.deviceRes, oApp.otherIcon());
    }
    const QImage &getIcon(QLatin1StringView key) const
    {
        return icon(key, oApp.deviceRes, oApp.otherIcon());
    }
    const QImage &getIcon(const char *key) const { return getIcon(QLatin1StringView(key)); }

    AppModel &oApp;

protected:
    SingleIconCatalogue(const Token *token, const IconCatalogueDefinition &definition)
        : IconCatalogue(checked(token, definition), AppModel::getInstance().deviceRes)
        , oApp(AppModel::getInstance())
    {
        s_constructed = true;
    }

private:
    static const Token &ownToken()
    {
        static const Token token;
        return token;
    }
    static const IconCatalogueDefinition &checked(
        const Token *token, const IconCatalogueDefinition &definition)
    {
        if (token != &ownToken() || s_constructed)
            throw std::logic_error(AppModel::INSTANCE_ERROR.data());
        return definition;
    }

    static inline bool s_constructed = false;
    static inline std::atomic<Model *> s_instance { nullptr };
    static inline std::mutex s_making;
    static inline bool s_stopsAtExit = false;
    static std::vector<Model *> &forgotten()
    {
        static auto *list = new std::vector<Model *>;
        return *list;
    }
};
