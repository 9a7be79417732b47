/*
 * Tests KeyManager, which derives a sync key from a passphrase, keeps it as hex under
 * "sync_key_hex" in a SecretStore and parses it back. It also tests SyncService::ensureKey, which
 * asks the UI for a passphrase only while no key is stored. The checks cover fixed derivations,
 * trimming, refusal of blank passphrases, exact error texts, lenient hex parsing and the
 * once-per-run notice that a key is not kept.
 */
#include "sync_fixture.h"

using namespace kestrava;
using kestrava::testing::SyncFixture;

namespace {

// A store whose entry vanishes between the presence check and the read.
class VanishingStore final : public SecretStore {
public:
    // Counts reads: the first returns 64 'a' characters and every later read returns nullopt, so a
    // caller that reads once to check presence and again to fetch sees the entry disappear.
    int reads = 0;
    std::optional<QString> read(const QString&) override {
        return ++reads == 1 ? std::optional<QString>(QString(64, QLatin1Char('a'))) : std::nullopt;
    }
    // Writes report success and removal does nothing; only read matters here.
    bool write(const QString&, const QString&) override { return true; }
    void remove(const QString&) override {}
};

struct DerivationCase {
    const char* passphrase;
    const char* hex;
};

// Checked against Python's hashlib.pbkdf2_hmac.
const DerivationCase kDerivations[] = {
    {"correct horse", "5373cee33b3c26999f583a408544a40d8d624a3b5c15be0c1f404c3479d0f1ed"},
    {"  correct horse \t", "5373cee33b3c26999f583a408544a40d8d624a3b5c15be0c1f404c3479d0f1ed"},
    {"correct horsf", "7424f916944e04c9bf55021eea8a0bea59b5793f31a706544819f7f63b7f2ed1"},
};

}  // namespace

// The first two vectors differ only in surrounding spaces and a tab and give the same key, so the
// passphrase is trimmed before derivation; the stored entry is the lowercase hex of getKey.
TEST(KeyManagerDerivation, MatchesFixedVectors) {
    for (const auto& c : kDerivations) {
        MemorySecretStore store;
        KeyManager keys(&store);
        keys.setPassphrase(QString::fromUtf8(c.passphrase));
        EXPECT_EQ(store.read("sync_key_hex").value_or(""), QString::fromLatin1(c.hex)) << c.passphrase;
        EXPECT_EQ(keys.getKey().toHex(), QByteArray(c.hex));
    }
}

TEST(KeyManager, BlankPassphraseIsRefusedAndNothingStored) {
    MemorySecretStore store;
    KeyManager keys(&store);
    // Every blank, including whitespace only, must throw this exact message, and hasKey staying
    // false afterwards shows nothing was written.
    for (const char* blank : {"", "   ", "\t\n"}) {
        try {
            keys.setPassphrase(QString::fromUtf8(blank));
            ADD_FAILURE() << "accepted a blank passphrase";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Sync passphrase cannot be empty.");
        }
    }
    EXPECT_FALSE(keys.hasKey());
}

TEST(KeyManager, GetKeyWithoutKeyAndClearGiveTheExactErrors) {
    MemorySecretStore store;
    KeyManager keys(&store);
    try {
        keys.getKey();
        ADD_FAILURE();
    } catch (const SyncKeyError& e) {
        EXPECT_STREQ(e.what(),
                     "No sync key is set yet. Add the shared sync passphrase before importing or "
                     "exporting files.");
    }
    keys.setPassphrase("pass");
    EXPECT_TRUE(keys.hasKey());
    keys.clearPassphrase();
    EXPECT_FALSE(keys.hasKey());

    // Here the presence check passes but the read comes back empty, which must give the "missing
    // or empty" error, not the "not set yet" one.
    VanishingStore vanishing;
    KeyManager racing(&vanishing);
    try {
        racing.getKey();
        ADD_FAILURE();
    } catch (const SyncKeyError& e) {
        EXPECT_STREQ(e.what(), "Stored sync key is missing or empty.");
    }
}

TEST(KeyManager, ReadsUpperCaseAndSpacedEntriesAsTheSameKey) {
    const QByteArray expected = KeyManager::deriveKey("correct horse");
    const QString lower = QString::fromLatin1(expected.toHex());
    QString spaced;
    // Digits go in pairs separated by spaces, with a newline after every fourth pair (i = 6, 14,
    // ...), for example "aa bb cc dd\nee ...".
    for (int i = 0; i < lower.size(); i += 2) spaced += lower.mid(i, 2) + (i % 8 == 6 ? "\n" : " ");
    for (const QString& entry : {lower.toUpper(), spaced, QStringLiteral("  ") + lower + "\n"}) {
        MemorySecretStore store;
        store.write("sync_key_hex", entry);
        EXPECT_EQ(KeyManager(&store).getKey(), expected) << entry.toStdString();
    }
    // A damaged entry never reaches the cipher as a short or garbled key.
    for (const QString& bad : {QString("abc"), lower.left(62), lower.left(63) + "g"}) {
        MemorySecretStore store;
        store.write("sync_key_hex", bad);
        EXPECT_THROW(KeyManager(&store).getKey(), SyncKeyError) << bad.toStdString();
    }
}

using EnsureKeyTest = SyncFixture;

TEST_F(EnsureKeyTest, AsksOnceStoresTrimmedAndNeverAsksAgainWhileSet) {
    // The second ensureKey finds the stored key and does not ask; after resetSyncPassphrase
    // removes it, the next call asks again.
    ui.passphrase = "  correct horse  ";
    EXPECT_TRUE(service().ensureKey());
    EXPECT_TRUE(service().ensureKey());
    EXPECT_EQ(ui.asked, 1);
    EXPECT_EQ(KeyManager(&secrets).getKey(), key());

    service().resetSyncPassphrase();
    EXPECT_FALSE(KeyManager(&secrets).hasKey());
    EXPECT_TRUE(service().ensureKey());
    EXPECT_EQ(ui.asked, 2);
}

TEST_F(EnsureKeyTest, CancelOrBlankAnswersNoAndLeavesNoKey) {
    // A cancelled prompt (nullopt) and a whitespace-only answer both make ensureKey return false
    // and store nothing.
    for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>("   ")}) {
        ui.passphrase = answer;
        EXPECT_FALSE(service().ensureKey());
        EXPECT_FALSE(KeyManager(&secrets).hasKey());
    }
    // An export without a passphrase ends silently: no file, no sync time.
    EXPECT_FALSE(service().exportUnsyncedSales("Till"));
    EXPECT_FALSE(QDir(syncFolder()).exists());
    EXPECT_FALSE(service().getLastSyncTime());
}

// The notice state is static on SyncService, so it is cleared first; after a reset and a second
// ensureKey in the same run, toldNotKept stays at 1.
TEST_F(EnsureKeyTest, KeyKeptForThisRunOnlyIsToldOnce) {
    SyncService::forgetKeyNotKeptNotice();
    // MemorySecretStore reports that it cannot keep the key beyond the run.
    EXPECT_TRUE(service().ensureKey());
    EXPECT_EQ(ui.toldNotKept, 1);
    service().resetSyncPassphrase();
    EXPECT_TRUE(service().ensureKey());
    EXPECT_EQ(ui.toldNotKept, 1);
}
