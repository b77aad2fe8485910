// The desktop address book: a vCard file of any version, read whole.
#include "FuzzCheck.h"

#include "native/DesktopContacts.h"

#include <algorithm>

// Text that yields no entry passes with nothing checked; the checks hold for what the reader
// returns, not for what it drops.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    for (const DesktopContacts::Entry &entry :
        DesktopContacts::readAddressBook(fuzzText(data, size))) {
        fuzzCheck(!entry.id.isEmpty(), "every address names its card");
        fuzzCheck(entry.email.contains(QLatin1Char('@')), "an address has an @");
        // The codes 0 to 0x20 and 0x7f are barred: "a b@c" would fail by its space, 0x20.
        fuzzCheck(std::none_of(entry.email.cbegin(), entry.email.cend(),
                      [](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7f; }),
            "an address holds no blank or control character");
    }
    return 0;
}
