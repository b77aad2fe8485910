// The caret texts the native side hands the app, and the common answers
// every caller reads first.
#include "FuzzCheck.h"

#include "caret/CaretCodec.h"
#include "com/vemtik/nativeExtension/Android/GCMAnswer.h"

// Turns the input into one text and puts it through two readers: the caret splitting and joining,
// which must undo each other, and the answer classifier, whose verdicts must agree. Nothing is
// kept between inputs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzzText(data, size);

    const QStringList fields = CaretCodec::split(text);
    fuzzCheck(CaretCodec::join(fields) == text, "join(split(text)) == text");
    fuzzCheck(CaretCodec::split(CaretCodec::join(fields)) == fields, "split(join(fields)) == fields");
    // The limit is inclusive: three fields must give a value, two must give nullopt.
    const std::optional<QStringList> least = CaretCodec::fields(text, 3);
    fuzzCheck(least.has_value() == (fields.size() >= 3), "fields() refuses only short replies");

    // User text never adds a field or a list item.
    const QString field = CaretCodec::userField(text);
    // This holds for empty input too, where one field is still expected, not none.
    fuzzCheck(CaretCodec::split(field).size() == 1, "userField() keeps one field");
    const QString item = CaretCodec::userListItem(text);
    fuzzCheck(!item.contains(CaretCodec::FieldSeparator) && !item.contains(CaretCodec::ListSeparator),
        "userListItem() keeps one item");
    const QStringList items = CaretCodec::splitList(text);
    // Empty text is exempt from the list round trip, unlike the field one above.
    if (!text.isEmpty())
        fuzzCheck(CaretCodec::joinList(items) == text, "joinList(splitList(text)) == text");
    // The result is dropped; this only has to survive any text.
    CaretCodec::splitList(text, CaretCodec::IdListSeparator);

    const GCMAnswer answer(text);
    // A progress report without a percentage passes, but a reported 0 fails.
    if (const std::optional<int> percent = answer.progressPercent()) {
        fuzzCheck(answer.isProgress(), "only a progress report has a percentage");
        fuzzCheck(*percent >= 1 && *percent <= 100, "percentage from 1 to 100");
    }
    // Both true fails as well as both false.
    fuzzCheck(answer.isFinal() != answer.isProgress(), "final or progress");
    if (answer.isCommonFailure())
        fuzzCheck(answer.isFinal(), "a failure ends the exchange");
    return 0;
}
