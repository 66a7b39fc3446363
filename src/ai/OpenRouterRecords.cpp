/*
 * Converts the request, answer, error and model-list records of the OpenRouter service between C++
 * structs and JSON. A record's toJson and fromJson call those of the records inside it through the
 * small templates at the top, so a read runs from the outer object inwards and a type error deep
 * inside travels out as an exception. Two places absorb such errors: message content falls back to
 * empty text, and the encoded model list to no value. The remaining code derives display labels
 * from a model and hashes it.
 */
#include "ai/OpenRouterRecords.h"

#include "platform/Json.h"

#include <QHashFunctions>

#include <cmath>

namespace tanvo {
namespace {

using Json::Value;

// Called before fields are looked up, so a list or number in place of an object fails with the
// record's name in the message.
const Value& requireObject(const Value& value, const char* record)
{
    if (!value.is_object())
        throw Json::DecodeError(std::string(record) + " is not an object");
    return value;
}

// Tolerates absence only: a missing key or null gives no value, but a value of the wrong shape
// throws from Record::fromJson and fails the enclosing record too.
template <typename Record>
std::optional<Record> optionalRecord(const Value& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return Record::fromJson(*found);
}

// One element that cannot be decoded fails the complete list; none is skipped. The key serves only
// for the error text.
template <typename Record>
QList<Record> readList(const Value& value, const char* key)
{
    if (!value.is_array())
        throw Json::DecodeError(std::string(key) + " is not a list");
    QList<Record> items;
    items.reserve(qsizetype(value.size()));
    for (const Value& element : value)
        items.append(Record::fromJson(element));
    return items;
}

template <typename Record>
QList<Record> requireList(const Value& object, const char* key)
{
    return readList<Record>(Json::require(object, key), key);
}

// An empty JSON list gives an optional that holds zero items, distinct from the missing value for
// an absent key or null. putList keeps that difference when writing.
template <typename Record>
std::optional<QList<Record>> optionalList(const Value& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return readList<Record>(*found, key);
}

template <typename Record>
Value writeList(const QList<Record>& items)
{
    // Starting from an array makes an empty list come out as [] and not as null.
    Value list = Value::array();
    for (const Record& item : items)
        list.push_back(item.toJson());
    return list;
}

// Leaves the key out when there is no record, so a null that was read is not written back.
template <typename Record>
void putRecord(Value& object, const char* key, const std::optional<Record>& record)
{
    if (record)
        object[key] = record->toJson();
}

template <typename Record>
void putList(Value& object, const char* key, const std::optional<QList<Record>>& items)
{
    if (items)
        object[key] = writeList(*items);
}

// JSON has no notation for NaN or infinity, so these throw before the field is written. The
// exception is a DecodeError although this is encoding, and callers of toJson on a chat request
// have to expect it.
void putFinite(Value& object, const char* key, const std::optional<double>& number)
{
    if (number && !std::isfinite(*number))
        throw Json::DecodeError(std::string("Cannot encode a non-finite value for ") + key);
    Json::put(object, key, number);
}

// The flag goes in with the value so that absence and a default value feed the hash differently:
// an absent length hashes false, a length of 0 hashes true and then 0.
template <typename T>
size_t hashOptional(const std::optional<T>& value, size_t seed)
{
    using ::qHash;
    using tanvo::qHash;
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

// Covers tab and the Unicode space separators, no-break space among them, but not line breaks,
// which have other categories.
bool isBlankForName(QChar character)
{
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

}  // namespace

// Request side.

Value OpenRouterImageURL::toJson() const
{
    Value object = Value::object();
    Json::put(object, "url", url);
    return object;
}

OpenRouterImageURL OpenRouterImageURL::fromJson(const Value& value)
{
    requireObject(value, "image_url");
    return {Json::requireString(value, "url")};
}

Value OpenRouterContentPart::toJson() const
{
    Value object = Value::object();
    Json::put(object, "type", type);
    Json::put(object, "text", text);
    putRecord(object, "image_url", imageUrl);
    return object;
}

// Only "type" is required, and it is not checked against the other fields, so a part can arrive
// with neither text nor image.
OpenRouterContentPart OpenRouterContentPart::fromJson(const Value& value)
{
    requireObject(value, "content part");
    OpenRouterContentPart part;
    part.type = Json::requireString(value, "type");
    part.text = Json::optionalString(value, "text");
    part.imageUrl = optionalRecord<OpenRouterImageURL>(value, "image_url");
    return part;
}

Value OpenRouterMessageContent::toJson() const
{
    // Content is either text or parts, so a null text() is what permits dereferencing parts()
    // below.
    if (const QString* plain = text())
        return Json::fromString(*plain);
    return writeList(*parts());
}

// A string is text and a list of valid parts stays parts; null, a number, an object or a list with
// one bad part becomes empty text. In [{"type":"text"}, 5] the second element throws in
// requireObject and the first is lost with it.
OpenRouterMessageContent OpenRouterMessageContent::fromJson(const Value& value)
{
    if (value.is_string())
        return {Json::toString(value)};
    if (value.is_array()) {
        // Both kinds are caught because the helpers here throw DecodeError while the JSON library
        // raises exceptions of its own.
        try {
            return {readList<OpenRouterContentPart>(value, "content")};
        } catch (const Json::DecodeError&) {
        } catch (const nlohmann::json::exception&) {
        }
    }
    return {QString()};
}

Value OpenRouterChatMessage::toJson() const
{
    Value object = Value::object();
    Json::put(object, "role", role);
    object["content"] = content.toJson();
    return object;
}

OpenRouterChatMessage OpenRouterChatMessage::fromJson(const Value& value)
{
    requireObject(value, "message");
    OpenRouterChatMessage message;
    message.role = Json::requireString(value, "role");
    // Present is all that is required of "content"; its value never fails the read.
    const auto content = value.find("content");
    // Only a missing key fails; null gets through and becomes empty text.
    if (content == value.end())
        throw Json::DecodeError("message without content");
    message.content = OpenRouterMessageContent::fromJson(*content);
    return message;
}

Value OpenRouterChatRequest::toJson() const
{
    Value object = Value::object();
    Json::put(object, "model", model);
    object["messages"] = writeList(messages);
    Json::put(object, "stream", stream);
    putFinite(object, "temperature", temperature);
    Json::put(object, "max_tokens", maxTokens);
    putFinite(object, "top_p", topP);
    return object;
}

OpenRouterChatRequest OpenRouterChatRequest::fromJson(const Value& value)
{
    requireObject(value, "chat request");
    OpenRouterChatRequest request;
    request.model = Json::requireString(value, "model");
    request.messages = requireList<OpenRouterChatMessage>(value, "messages");
    request.stream = Json::requireBool(value, "stream");
    request.temperature = Json::optionalDouble(value, "temperature");
    request.maxTokens = Json::optionalInt(value, "max_tokens");
    request.topP = Json::optionalDouble(value, "top_p");
    return request;
}

// Streamed answer.

Value OpenRouterDelta::toJson() const
{
    Value object = Value::object();
    Json::put(object, "content", content);
    Json::put(object, "role", role);
    return object;
}

// Values are placed by position, content before role. OpenRouterChoiceMessage takes role first,
// and as both are optional strings a swap would compile unnoticed.
OpenRouterDelta OpenRouterDelta::fromJson(const Value& value)
{
    requireObject(value, "delta");
    return {Json::optionalString(value, "content"), Json::optionalString(value, "role")};
}

Value OpenRouterStreamChoice::toJson() const
{
    Value object = Value::object();
    putRecord(object, "delta", delta);
    Json::put(object, "finish_reason", finishReason);
    return object;
}

OpenRouterStreamChoice OpenRouterStreamChoice::fromJson(const Value& value)
{
    requireObject(value, "stream choice");
    return {optionalRecord<OpenRouterDelta>(value, "delta"), Json::optionalString(value, "finish_reason")};
}

Value OpenRouterStreamResponse::toJson() const
{
    Value object = Value::object();
    Json::put(object, "id", id);
    putList(object, "choices", choices);
    return object;
}

// An object without "choices" still decodes, so callers must be ready for no list as well as for
// an empty one.
OpenRouterStreamResponse OpenRouterStreamResponse::fromJson(const Value& value)
{
    requireObject(value, "stream response");
    return {Json::optionalString(value, "id"), optionalList<OpenRouterStreamChoice>(value, "choices")};
}

// Answer sent whole.

Value OpenRouterChoiceMessage::toJson() const
{
    Value object = Value::object();
    Json::put(object, "role", role);
    Json::put(object, "content", content);
    return object;
}

OpenRouterChoiceMessage OpenRouterChoiceMessage::fromJson(const Value& value)
{
    requireObject(value, "choice message");
    return {Json::optionalString(value, "role"), Json::optionalString(value, "content")};
}

Value OpenRouterNonStreamChoice::toJson() const
{
    Value object = Value::object();
    putRecord(object, "message", message);
    Json::put(object, "finish_reason", finishReason);
    return object;
}

OpenRouterNonStreamChoice OpenRouterNonStreamChoice::fromJson(const Value& value)
{
    requireObject(value, "choice");
    return {optionalRecord<OpenRouterChoiceMessage>(value, "message"), Json::optionalString(value, "finish_reason")};
}

Value OpenRouterUsage::toJson() const
{
    Value object = Value::object();
    Json::put(object, "prompt_tokens", promptTokens);
    Json::put(object, "completion_tokens", completionTokens);
    Json::put(object, "total_tokens", totalTokens);
    return object;
}

// Three integers of one type placed by position: prompt, completion, total. The total is taken as
// given, not summed from the other two.
OpenRouterUsage OpenRouterUsage::fromJson(const Value& value)
{
    requireObject(value, "usage");
    return {Json::optionalInt(value, "prompt_tokens"), Json::optionalInt(value, "completion_tokens"),
            Json::optionalInt(value, "total_tokens")};
}

Value OpenRouterChatResponse::toJson() const
{
    Value object = Value::object();
    Json::put(object, "id", id);
    putList(object, "choices", choices);
    putRecord(object, "usage", usage);
    return object;
}

// Missing parts do not fail the read, so an error body such as {"error":{}} can decode here too,
// with no choices and no usage. A successful read is therefore no proof of an answer.
OpenRouterChatResponse OpenRouterChatResponse::fromJson(const Value& value)
{
    requireObject(value, "chat response");
    return {Json::optionalString(value, "id"), optionalList<OpenRouterNonStreamChoice>(value, "choices"),
            optionalRecord<OpenRouterUsage>(value, "usage")};
}

// Error body.

Value OpenRouterErrorDetail::toJson() const
{
    Value object = Value::object();
    Json::put(object, "message", message);
    Json::put(object, "code", code);
    return object;
}

OpenRouterErrorDetail OpenRouterErrorDetail::fromJson(const Value& value)
{
    requireObject(value, "error");
    return {Json::optionalString(value, "message"), Json::optionalInt(value, "code")};
}

Value OpenRouterErrorResponse::toJson() const
{
    Value object = Value::object();
    putRecord(object, "error", error);
    return object;
}

// An object without "error" gives a response whose error is empty, so the presence of that field,
// not the success of the read, tells an error body apart.
OpenRouterErrorResponse OpenRouterErrorResponse::fromJson(const Value& value)
{
    requireObject(value, "error response");
    return {optionalRecord<OpenRouterErrorDetail>(value, "error")};
}

// Model list.

Value OpenRouterPricing::toJson() const
{
    Value object = Value::object();
    Json::put(object, "prompt", prompt);
    Json::put(object, "completion", completion);
    Json::put(object, "request", request);
    Json::put(object, "image", image);
    return object;
}

// Prices stay strings, so a value like "0.0000025" is carried along without floating-point
// rounding.
OpenRouterPricing OpenRouterPricing::fromJson(const Value& value)
{
    requireObject(value, "pricing");
    return {Json::optionalString(value, "prompt"), Json::optionalString(value, "completion"),
            Json::optionalString(value, "request"), Json::optionalString(value, "image")};
}

Value OpenRouterTopProvider::toJson() const
{
    Value object = Value::object();
    Json::put(object, "context_length", contextLength);
    Json::put(object, "max_completion_tokens", maxCompletionTokens);
    Json::put(object, "is_moderated", isModerated);
    return object;
}

OpenRouterTopProvider OpenRouterTopProvider::fromJson(const Value& value)
{
    requireObject(value, "top provider");
    return {Json::optionalInt(value, "context_length"), Json::optionalInt(value, "max_completion_tokens"),
            Json::optionalBool(value, "is_moderated")};
}

Value OpenRouterArchitecture::toJson() const
{
    Value object = Value::object();
    Json::put(object, "modality", modality);
    Json::put(object, "tokenizer", tokenizer);
    Json::put(object, "instruct_type", instructType);
    return object;
}

OpenRouterArchitecture OpenRouterArchitecture::fromJson(const Value& value)
{
    requireObject(value, "architecture");
    return {Json::optionalString(value, "modality"), Json::optionalString(value, "tokenizer"),
            Json::optionalString(value, "instruct_type")};
}

Value OpenRouterModel::toJson() const
{
    Value object = Value::object();
    Json::put(object, "id", id);
    Json::put(object, "name", name);
    Json::put(object, "description", description);
    putRecord(object, "pricing", pricing);
    putRecord(object, "architecture", architecture);
    Json::put(object, "context_length", contextLength);
    putRecord(object, "top_provider", topProvider);
    return object;
}

// Id and name are required. A nested record of the wrong shape fails the model, and through
// readList the list that holds it.
OpenRouterModel OpenRouterModel::fromJson(const Value& value)
{
    requireObject(value, "model");
    OpenRouterModel model;
    model.id = Json::requireString(value, "id");
    model.name = Json::requireString(value, "name");
    model.description = Json::optionalString(value, "description");
    model.contextLength = Json::optionalInt(value, "context_length");
    model.pricing = optionalRecord<OpenRouterPricing>(value, "pricing");
    model.topProvider = optionalRecord<OpenRouterTopProvider>(value, "top_provider");
    model.architecture = optionalRecord<OpenRouterArchitecture>(value, "architecture");
    return model;
}

// Keeps what follows the first colon, without blanks at either end. In "Acme: Small 2" the colon
// is at 4, begin moves from 5 to 6 past the space, and "Small 2" remains. With nothing but blanks
// after the colon, begin meets end and the complete name is returned, so the label does not turn
// out blank.
QString OpenRouterModel::displayName() const
{
    const qsizetype colon = name.indexOf(u':');
    if (colon < 0)
        return name;
    qsizetype begin = colon + 1;
    qsizetype end = name.size();
    while (begin < end && isBlankForName(name.at(begin)))
        ++begin;
    while (end > begin && isBlankForName(name.at(end - 1)))
        --end;
    return begin == end ? name : name.mid(begin, end - begin);
}

// An id without a slash is returned whole and a leading slash is ignored; "Unknown" comes only
// from an id with no pieces, such as "/".
QString OpenRouterModel::provider() const
{
    const QStringList pieces = id.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QStringLiteral("Unknown") : pieces.first();
}

// The id is searched in lower case, the declared modality as written. Both optionals are tested
// before use, so a model without architecture data yields false unless its id matches.
bool OpenRouterModel::supportsVision() const
{
    const QString lower = id.toLower();
    if (lower.contains(QStringLiteral("vision")) || lower.contains(QStringLiteral("vl")))
        return true;
    return architecture && architecture->modality && architecture->modality->contains(QStringLiteral("image"));
}

// The largest range is tested first. Thousands use integer division and so round down, while
// millions are rounded to one decimal: 131,072 gives "131K", 999,999 gives "999K" and 1,048,576
// gives "1.0M".
QString OpenRouterModel::contextLengthLabel() const
{
    if (!contextLength)
        return QStringLiteral("N/A");
    const qint64 length = *contextLength;
    if (length >= 1'000'000)
        return QString::asprintf("%.1fM", double(length) / 1'000'000.0);
    if (length >= 1000)
        return QString::number(length / 1000) + u'K';
    return QString::number(length);
}

Value OpenRouterModelsResponse::toJson() const
{
    Value object = Value::object();
    object["data"] = writeList(data);
    return object;
}

OpenRouterModelsResponse OpenRouterModelsResponse::fromJson(const Value& value)
{
    requireObject(value, "model list");
    return {requireList<OpenRouterModel>(value, "data")};
}

// Each result seeds the next step, so the same text in another field is different input: a prompt
// price of "1" and an image price of "1" are not interchangeable.
size_t qHash(const OpenRouterPricing& value, size_t seed)
{
    seed = hashOptional(value.prompt, seed);
    seed = hashOptional(value.completion, seed);
    seed = hashOptional(value.request, seed);
    return hashOptional(value.image, seed);
}

size_t qHash(const OpenRouterTopProvider& value, size_t seed)
{
    seed = hashOptional(value.contextLength, seed);
    seed = hashOptional(value.maxCompletionTokens, seed);
    return hashOptional(value.isModerated, seed);
}

size_t qHash(const OpenRouterArchitecture& value, size_t seed)
{
    seed = hashOptional(value.modality, seed);
    seed = hashOptional(value.tokenizer, seed);
    return hashOptional(value.instructType, seed);
}

// Nested records go through their own overloads above. Equal models must hash equally, so a field
// may be mixed in here only if the equality comparison looks at it as well.
size_t qHash(const OpenRouterModel& value, size_t seed)
{
    seed = qHashMulti(seed, value.id, value.name);
    seed = hashOptional(value.description, seed);
    seed = hashOptional(value.contextLength, seed);
    seed = hashOptional(value.pricing, seed);
    seed = hashOptional(value.topProvider, seed);
    return hashOptional(value.architecture, seed);
}

// Writes a bare array, the form decodeOpenRouterModels expects, without the "data" object that
// OpenRouterModelsResponse puts around it.
QByteArray encodeOpenRouterModels(const QList<OpenRouterModel>& models)
{
    return Json::dumpUtf8(writeList(models));
}

// No value means the bytes were unparsable, not a list, or held one model that failed to decode;
// an encoded empty list comes back as an empty list. A body wrapped in a "data" object is not a
// list, so it gives no value too and belongs to OpenRouterModelsResponse.
std::optional<QList<OpenRouterModel>> decodeOpenRouterModels(const QByteArray& utf8)
{
    const auto parsed = Json::parse(utf8);
    if (!parsed)
        return std::nullopt;
    try {
        return readList<OpenRouterModel>(*parsed, "models");
    } catch (const Json::DecodeError&) {
    } catch (const nlohmann::json::exception&) {
    }
    return std::nullopt;
}

}  // namespace tanvo
