/*
 * Writes the sales, patch and ack payloads as compact JSON through JsonWriter, and reads any of
 * them back through an event-driven builder. Parser events go to PayloadBuilder, which builds a
 * json tree but turns each element of the top-level "sales" array into a SaleRecord via
 * saleFromJson and hands it to a SaleSink instead of keeping it. readBuilt then picks the payload
 * kind from the root's keys and converts products and rates with the same field readers. Each
 * reader fails on a missing or mistyped required field, and one failure refuses the whole record.
 */
#include "app/services/sync/sync_payloads.h"

#include "app/utils/json_text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <istream>

namespace kestrava {

using nlohmann::json;

namespace {

// An empty optional is written as null, so the key is always present and readOptText/readOptInt
// read it back as empty.
void optionalText(JsonWriter& w, const char* key, const std::optional<QString>& v) {
    w.key(key);
    if (v) w.value(*v);
    else w.null();
}

void optionalInt(JsonWriter& w, const char* key, const std::optional<std::int64_t>& v) {
    w.key(key);
    if (v) w.value(*v);
    else w.null();
}

// Field readers: false when the field is required but missing, or has the wrong JSON type.
// Absent and null leave an optional empty.
const json* member(const json& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// Integers only: 2.0 is a float in JSON and fails. An unsigned value above INT64_MAX, such as
// 9223372036854775808, fails instead of wrapping to a negative number.
bool readInt(const json& obj, const char* key, std::int64_t& out) {
    const json* v = member(obj, key);
    if (!v || !v->is_number_integer()) return false;
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    out = v->get<std::int64_t>();
    return true;
}

// Absent or null leaves out untouched. Any other value must pass readInt, which looks the key up
// again.
bool readOptInt(const json& obj, const char* key, std::optional<std::int64_t>& out) {
    const json* v = member(obj, key);
    if (!v || v->is_null()) return true;
    std::int64_t n = 0;
    if (!readInt(obj, key, n)) return false;
    out = n;
    return true;
}

// Integers count as numbers here. A non-finite result fails, but out has already been assigned by
// then.
bool readReal(const json& obj, const char* key, double& out) {
    const json* v = member(obj, key);
    if (!v || !v->is_number()) return false;
    out = v->get<double>();
    return std::isfinite(out);
}

bool readOptReal(const json& obj, const char* key, std::optional<double>& out) {
    const json* v = member(obj, key);
    if (!v || v->is_null()) return true;
    if (!v->is_number()) return false;
    out = v->get<double>();
    return std::isfinite(*out);
}

// Precondition: v is a JSON string; every caller checks is_string first, because get_ref throws on
// any other type.
QString toQString(const json& v) {
    const auto& s = v.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool readText(const json& obj, const char* key, QString& out) {
    const json* v = member(obj, key);
    if (!v || !v->is_string()) return false;
    out = toQString(*v);
    return true;
}

bool readOptText(const json& obj, const char* key, std::optional<QString>& out) {
    const json* v = member(obj, key);
    if (!v || v->is_null()) return true;
    if (!v->is_string()) return false;
    out = toQString(*v);
    return true;
}

// The && chain stops at the first bad field. "synced" and "voided" go through integers, and only
// exactly 1 means true: synced 2 reads as false, and a missing or null voided reads as false.
std::optional<SaleRecord> saleFromJson(const json& o) {
    if (!o.is_object()) return std::nullopt;
    SaleRecord s;
    std::int64_t synced = 0;
    std::optional<std::int64_t> voided;
    const bool ok = readOptText(o, "sale_uuid", s.saleUuid) && readInt(o, "product_id", s.productId) &&
                    readInt(o, "qty", s.qty) && readText(o, "currency_used", s.currencyUsed) &&
                    readReal(o, "rate_at_sale", s.rateAtSale) &&
                    readReal(o, "total_usd_equiv", s.totalUsdEquiv) &&
                    readText(o, "ecocash_code", s.ecocashCode) && readInt(o, "timestamp", s.timestamp) &&
                    readInt(o, "cashier_id", s.cashierId) && readOptText(o, "prev_hash", s.prevHash) &&
                    readInt(o, "synced", synced) && readOptInt(o, "voided", voided) &&
                    readOptText(o, "void_reason", s.voidReason) &&
                    readOptInt(o, "voided_at", s.voidedAt) &&
                    readOptText(o, "sale_group_id", s.saleGroupId);
    if (!ok) return std::nullopt;
    // A sale has a positive quantity, a return a negative one, and the total the same sign or
    // zero (a product given away at no price, or its return); anything else is neither.
    const bool sold = s.qty > 0 && s.totalUsdEquiv >= 0.0;
    const bool returned = s.qty < 0 && s.totalUsdEquiv <= 0.0;
    if (!sold && !returned) return std::nullopt;
    s.synced = synced == 1;
    s.voided = voided.value_or(0) == 1;
    // An empty uuid names nothing; the store gives the line a new one.
    if (s.saleUuid && s.saleUuid->isEmpty()) s.saleUuid.reset();
    return s;
}

// Unlike the optional id of Product, "id" is required here: null or missing refuses the product.
std::optional<Product> productFromJson(const json& o) {
    if (!o.is_object()) return std::nullopt;
    Product p;
    // The id is what the patch replaces by: a product without one is malformed.
    std::int64_t id = 0;
    const bool ok = readInt(o, "id", id) && readText(o, "name", p.name) &&
                    readOptReal(o, "cost_price_usd", p.costPriceUsd) &&
                    readReal(o, "retail_price_usd", p.retailPriceUsd) &&
                    readInt(o, "qty_stock", p.qtyStock) && readOptText(o, "barcode", p.barcode) &&
                    readOptInt(o, "low_stock_threshold", p.lowStockThreshold) &&
                    readOptInt(o, "expiry_date", p.expiryDate);
    if (!ok) return std::nullopt;
    p.id = id;
    return p;
}

// All three fields are required; nothing else in the object is checked.
std::optional<ExchangeRate> rateFromJson(const json& o) {
    if (!o.is_object()) return std::nullopt;
    ExchangeRate r;
    if (!readText(o, "currency", r.currency) || !readReal(o, "rate", r.rate) ||
        !readInt(o, "set_at", r.setAt))
        return std::nullopt;
    return r;
}

}  // namespace

namespace {

// Names and order match what saleFromJson reads. Booleans go out as 1/0 because the reader takes
// them as integers.
void writeSale(JsonWriter& w, const SaleRecord& s) {
    w.beginObject();
    optionalText(w, "sale_uuid", s.saleUuid);
    w.key("product_id").value(s.productId);
    w.key("qty").value(s.qty);
    w.key("currency_used").value(s.currencyUsed);
    w.key("rate_at_sale").value(s.rateAtSale);
    w.key("total_usd_equiv").value(s.totalUsdEquiv);
    w.key("ecocash_code").value(s.ecocashCode);
    w.key("timestamp").value(s.timestamp);
    w.key("cashier_id").value(s.cashierId);
    optionalText(w, "prev_hash", s.prevHash);
    w.key("synced").value(s.synced ? 1 : 0);
    w.key("voided").value(s.voided ? 1 : 0);
    optionalText(w, "void_reason", s.voidReason);
    optionalInt(w, "voided_at", s.voidedAt);
    optionalText(w, "sale_group_id", s.saleGroupId);
    w.endObject();
}

}  // namespace

QByteArray saleObjectJson(const SaleRecord& sale) {
    JsonWriter w;
    writeSale(w, sale);
    return w.take();
}

QByteArray salesPayloadJson(const QList<SaleRecord>& sales) {
    JsonWriter w;
    // Only a capacity hint, assuming about 400 bytes per sale; the output does not depend on it.
    w.reserve(64 + sales.size() * 400);
    w.beginObject().key("sales").beginArray();
    for (const SaleRecord& s : sales) writeSale(w, s);
    w.endArray().endObject();
    return w.take();
}

// Both "products" and "rates" are always written, so readBuilt classifies this as a patch even
// when both lists are empty.
QByteArray patchPayloadJson(const QList<Product>& products, const QList<ExchangeRate>& rates) {
    JsonWriter w;
    w.beginObject().key("products").beginArray();
    for (const Product& p : products) {
        w.beginObject();
        optionalInt(w, "id", p.id);
        w.key("name").value(p.name);
        w.key("cost_price_usd");
        if (p.costPriceUsd) w.value(*p.costPriceUsd);
        else w.null();
        w.key("retail_price_usd").value(p.retailPriceUsd);
        w.key("qty_stock").value(p.qtyStock);
        optionalText(w, "barcode", p.barcode);
        optionalInt(w, "low_stock_threshold", p.lowStockThreshold);
        optionalInt(w, "expiry_date", p.expiryDate);
        w.endObject();
    }
    w.endArray().key("rates").beginArray();
    for (const ExchangeRate& r : rates) {
        w.beginObject();
        w.key("currency").value(r.currency);
        w.key("rate").value(r.rate);
        w.key("set_at").value(r.setAt);
        w.endObject();
    }
    w.endArray().endObject();
    return w.take();
}

// Each uuid is a JSON string, which readBuilt takes back as it stands.
QByteArray ackPayloadJson(const QStringList& saleUuids) {
    JsonWriter w;
    w.beginObject().key("acked_sale_uuids").beginArray();
    for (const QString& u : saleUuids) w.value(u);
    w.endArray().endObject();
    return w.take();
}

namespace {

// Builds the payload's JSON from parser events, refusing any container nested deeper than
// kMaxSyncPayloadDepth as soon as it opens (the parser itself is not recursive, but building,
// dumping and destroying a deep value would be). Elements of the top-level "sales" array are
// converted and handed on as they complete, never kept.
class PayloadBuilder final : public nlohmann::json_sax<json> {
public:
    // The sink is held by reference, so it must outlive the builder.
    explicit PayloadBuilder(const SaleSink& onSale) : onSale_(onSale) {}

    json root;
    bool tooDeep = false;

    bool null() override { return add(json(nullptr)); }
    bool boolean(bool v) override { return add(json(v)); }
    bool number_integer(number_integer_t v) override { return add(json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return add(json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return add(json(v)); }
    bool string(string_t& v) override { return add(json(std::move(v))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool key(string_t& k) override {
        // Only keys of the root object are remembered, so open() can tell whether a new container
        // is the value of "sales".
        if (stack_.size() == 1) topKey_ = k;
        // operator[] creates the member as null now and later fills it through member_. With a
        // duplicate key the same slot is reused, so the later value replaces the earlier one.
        member_ = &(*stack_.back())[k];
        return true;
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // Directly inside the top-level "sales" array.
    bool inSales() const {
        // True only while the innermost open container is the array recorded as top-level "sales".
        // member_ is null because no object key is pending.
        return stack_.size() == 2 && member_ == nullptr && stack_[1]->is_array() &&
               salesArray_ == stack_[1];
    }

    // Values always go into the innermost open container, so a pointer on the stack is never
    // disturbed by an insertion below it; only elements already closed can move.
    json* place(json&& v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        json* slot = member_;
        member_ = nullptr;
        *slot = std::move(v);
        return slot;
    }

    // A scalar directly in "sales" is still sent to the sink (as nullopt, since saleFromJson
    // refuses non-objects), so each element gives exactly one call.
    bool add(json&& v) {
        if (inSales()) {
            onSale_(saleFromJson(v));
            return true;
        }
        place(std::move(v));
        return true;
    }

    bool open(json&& container) {
        // The stack size is the depth before this container opens. With a limit of 3, root object,
        // sales array and sale object fit, but in {"sales":[{"a":[]}]} the innermost [] opens at
        // size 3. It sets tooDeep and makes sax_parse stop with false.
        if (static_cast<int>(stack_.size()) >= kMaxSyncPayloadDepth) {
            tooDeep = true;
            return false;
        }
        // Decided before place(), which clears member_. topKey_ is the last root key seen, which
        // is the key this container belongs to.
        const bool topSales = stack_.size() == 1 && topKey_ == "sales";
        json* at = place(std::move(container));
        stack_.push_back(at);
        if (topSales && at->is_array()) salesArray_ = at;
        return true;
    }

    // Once a sale object closes, it has just been appended to the sales array. It is converted,
    // sent on, and erased, so the array never holds more than the element being built.
    bool close() {
        json* done = stack_.back();
        stack_.pop_back();
        if (inSales()) {
            onSale_(saleFromJson(*done));
            salesArray_->erase(salesArray_->end() - 1);
        }
        return true;
    }

    const SaleSink& onSale_;
    std::vector<json*> stack_;
    json* member_ = nullptr;
    json* salesArray_ = nullptr;
    std::string topKey_;
};

// out arrives with whatever sales the sink collected. The kind is chosen in priority order: patch,
// then sales, then ack.
SyncPayload readBuilt(json& doc, SyncPayload out) {
    if (!doc.is_object()) throw SyncPayloadError("not an object");

    const json* salesValue = member(doc, "sales");
    out.hasSales = salesValue != nullptr;
    out.salesIsArray = salesValue && salesValue->is_array();
    out.salesIsNull = salesValue && salesValue->is_null();
    // Elements collected from a "sales" value that turned out not to be the top-level array
    // (for example a later duplicate key) do not count.
    if (!out.salesIsArray) out.sales.clear();

    const json* products = member(doc, "products");
    const json* rates = member(doc, "rates");
    // Both keys are needed for a patch, and a patch wins even if "sales" is also present.
    if (products && rates) {
        out.kind = SyncPayload::Kind::Patch;
        // A null list counts as empty and valid. The first bad element or non-array sets
        // patchValid false and stops that list; elements converted before it stay appended.
        auto readList = [&](const json* list, auto convert, auto& into) {
            if (list->is_null()) return;
            if (!list->is_array()) {
                out.patchValid = false;
                return;
            }
            for (const json& e : *list) {
                auto v = convert(e);
                if (!v) {
                    out.patchValid = false;
                    return;
                }
                into.append(*v);
            }
        };
        readList(products, productFromJson, out.products);
        readList(rates, rateFromJson, out.rates);
    } else if (out.hasSales) {
        out.kind = SyncPayload::Kind::Sales;
    } else if (const json* acks = member(doc, "acked_sale_uuids")) {
        out.kind = SyncPayload::Kind::Ack;
        if (acks->is_array()) {
            for (const json& e : *acks)
                out.ackUuids.append(e.is_string() ? toQString(e) : QString::fromStdString(e.dump()));
        }
    }
    return out;
}

// Parser exceptions become SyncPayloadError. A false result comes from a parse error or from the
// depth refusal, and tooDeep tells the two apart.
template <typename Input>
SyncPayload parseWith(Input&& input, const SaleSink& onSale) {
    PayloadBuilder builder(onSale);
    bool ok = false;
    try {
        ok = json::sax_parse(std::forward<Input>(input), &builder);
    } catch (const json::exception& e) {
        throw SyncPayloadError(e.what());
    }
    if (!ok) throw SyncPayloadError(builder.tooDeep ? "nested too deep" : "not JSON");
    return readBuilt(builder.root, SyncPayload{});
}

}  // namespace

// The byte-array version collects the sink's output locally and moves it into out.sales, so here
// the sales vector has one entry per array element.
SyncPayload parseSyncPayload(const QByteArray& utf8) {
    std::vector<std::optional<SaleRecord>> sales;
    // sales and keep are both locals of this call, so the builder's reference to keep stays valid
    // for the whole parse.
    const SaleSink keep = [&sales](std::optional<SaleRecord>&& sale) { sales.push_back(std::move(sale)); };
    PayloadBuilder builder(keep);
    bool ok = false;
    try {
        ok = json::sax_parse(utf8.constBegin(), utf8.constEnd(), &builder);
    } catch (const json::exception& e) {
        throw SyncPayloadError(e.what());
    }
    if (!ok) throw SyncPayloadError(builder.tooDeep ? "nested too deep" : "not JSON");
    SyncPayload out;
    out.sales = std::move(sales);
    return readBuilt(builder.root, std::move(out));
}

SyncPayload parseSyncPayload(std::istream& in, const SaleSink& onSale) {
    // SyncPayload{} starts with no sales, and the sink alone receives them.
    return parseWith(in, onSale);
}

}  // namespace kestrava
