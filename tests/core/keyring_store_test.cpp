/*
 * Tests KeyringSecretStore against a scripted fake keyring, and how SyncService reports keyring
 * faults. FakeKeyring hands out a KeyringCall closure that counts calls and answers from its
 * trouble queue first; otherwise it reads, writes or removes in a hash map, so a queued fault hits
 * exactly the next call. The parameterised tests run each fault (denied, timed out) through
 * reading, saving and resetting, checking the error text and that no key is lost or reported as
 * saved. The rest cover a system with no keyring, a keyring that fails and then comes back, and
 * removal of an absent entry.
 */
#include "sync_fixture.h"

#include <deque>

using namespace kestrava;
using kestrava::testing::SyncFixture;
using Status = KeyringAnswer::Status;

namespace {

// A keyring that keeps entries and answers with the statuses it is told to, one call each.
struct FakeKeyring {
    // The keyring's contents, by entry name.
    QHash<QString, QString> entries;
    std::deque<KeyringAnswer> trouble;  // answers for the next calls, before any normal one
    int calls = 0;

    // The closure captures this, so the FakeKeyring must outlive every store given the call.
    KeyringCall call() {
        return [this](KeyringOp op, const QString& key, const QString& value) {
            ++calls;
            // A queued answer is returned without touching entries, so a scripted write failure
            // stores nothing.
            if (!trouble.empty()) {
                KeyringAnswer a = trouble.front();
                trouble.pop_front();
                return a;
            }
            switch (op) {
                case KeyringOp::Read:
                    if (!entries.contains(key)) return KeyringAnswer{Status::NotFound, {}, {}};
                    return KeyringAnswer{Status::Ok, entries.value(key), {}};
                case KeyringOp::Write:
                    entries.insert(key, value);
                    break;
                case KeyringOp::Remove:
                    // Removing an absent entry answers NotFound, which KeyringSecretStore::remove
                    // accepts without throwing (see the last test).
                    if (!entries.remove(key)) return KeyringAnswer{Status::NotFound, {}, {}};
                    break;
            }
            return KeyringAnswer{Status::Ok, {}, {}};
        };
    }
};

struct KeyringFault {
    const char* name;
    KeyringAnswer answer;
    const char* says;
};

void PrintTo(const KeyringFault& f, std::ostream* os) { *os << f.name; }

// name becomes the test-name suffix; says is the phrase the error message must contain for that
// fault.
const KeyringFault kFaults[] = {
    {"Locked", {Status::Denied, {}, {}}, "locked or refused access"},
    {"NoAnswer", {Status::TimedOut, {}, {}}, "did not answer within 2 minutes"},
};

class KeyringFaultTest : public SyncFixture, public ::testing::WithParamInterface<KeyringFault> {
  protected:
    FakeKeyring keyring;
    // keyring is declared first, so it is built before this store takes its closure and destroyed
    // after it.
    KeyringSecretStore keyringStore{keyring.call()};
    // A new SyncService each call shares ui, store and keyringStore, so only their state carries
    // from one call to the next.
    SyncService keyringService() { return SyncService(ui, &store, &keyringStore); }
    // Queues this parameter's fault for the very next keyring call.
    void troubleOnce() { keyring.trouble.push_back(GetParam().answer); }
    std::string says() const { return GetParam().says; }
};

bool mentions(const std::exception& e, const std::string& words) {
    return std::string(e.what()).find(words) != std::string::npos;
}

}  // namespace

TEST_P(KeyringFaultTest, ReadingTellsWhyAndNeverAsksForANewPassphrase) {
    // The write happens before any fault is queued, so the key really is in the keyring.
    keyringStore.write("sync_key_hex", QString::fromLatin1(key().toHex()));
    troubleOnce();
    try {
        // The read hits the fault; ensureKey must throw rather than take the failed read as "no
        // key" and prompt.
        keyringService().ensureKey();
        ADD_FAILURE() << "a keyring fault read as no key";
    } catch (const SecretStoreError& e) {
        EXPECT_TRUE(mentions(e, "The sync key could not be read: ")) << e.what();
        EXPECT_TRUE(mentions(e, says())) << e.what();
    }
    // A new passphrase would have replaced the key that the locked keyring still holds.
    EXPECT_EQ(ui.asked, 0);
    // The next operation asks the keyring again and finds the key.
    EXPECT_TRUE(keyringService().ensureKey());
    EXPECT_EQ(KeyManager(&keyringStore).getKey(), key());
    EXPECT_FALSE(keyringStore.memoryOnly());
}

TEST_P(KeyringFaultTest, SavingTellsWhyAndKeepsNothingInMemory) {
    // The first queued answer makes the read look empty, so a passphrase is asked for; the second
    // fails the write of its key.
    keyring.trouble.push_back(
        {Status::NotFound, {}, {}});  // no key yet: the passphrase is asked for
    troubleOnce();                    // and its key cannot be saved
    try {
        keyringService().ensureKey();
        ADD_FAILURE() << "a refused save passed as saved";
    } catch (const SecretStoreError& e) {
        EXPECT_TRUE(mentions(e, "The sync key was not saved: ")) << e.what();
        EXPECT_TRUE(mentions(e, says())) << e.what();
    }
    // A failed save must neither fall back to memory nor show the not-kept notice.
    EXPECT_EQ(ui.toldNotKept, 0);
    EXPECT_TRUE(keyring.entries.isEmpty());
    // Asked again next time, and this time it is kept.
    EXPECT_TRUE(keyringService().ensureKey());
    // Two prompts: one for the failed attempt and one for this one.
    EXPECT_EQ(ui.asked, 2);
    EXPECT_EQ(keyring.entries.value("sync_key_hex"), QString::fromLatin1(key().toHex()));
}

TEST_P(KeyringFaultTest, AResetThatDidNotHappenIsNotReportedAsDone) {
    keyringStore.write("sync_key_hex", QString::fromLatin1(key().toHex()));
    troubleOnce();
    try {
        keyringService().resetSyncPassphrase();
        ADD_FAILURE() << "reported a reset that did not happen";
    } catch (const SecretStoreError& e) {
        EXPECT_TRUE(mentions(e, "The sync passphrase was not reset: ")) << e.what();
        EXPECT_TRUE(mentions(e, says())) << e.what();
    }
    EXPECT_TRUE(keyring.entries.contains("sync_key_hex"));
    keyringService().resetSyncPassphrase();
    EXPECT_FALSE(keyring.entries.contains("sync_key_hex"));
    EXPECT_FALSE(KeyManager(&keyringStore).hasKey());
}

INSTANTIATE_TEST_SUITE_P(Keyring, KeyringFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<KeyringFault>& info) {
                             return std::string(info.param.name);
                         });

TEST(KeyringStore, WithoutAnyKeyringTheKeyLivesInMemoryForTheRun) {
    FakeKeyring keyring;
    // NoKeyring on the first call makes the store memory-only for the run: write returns false
    // though the value reads back from memory, and later reads and removes never call the keyring,
    // so calls stays at 1.
    keyring.trouble.push_back({Status::NoKeyring, {}, {}});
    KeyringSecretStore store(keyring.call());
    EXPECT_FALSE(store.write("sync_key_hex", "abc"));  // kept for this run only
    EXPECT_TRUE(store.memoryOnly());
    EXPECT_EQ(store.read("sync_key_hex"), QString("abc"));
    store.remove("sync_key_hex");
    EXPECT_EQ(store.read("sync_key_hex"), std::nullopt);
    // A system without a keyring does not grow one within the run: asked once.
    EXPECT_EQ(keyring.calls, 1);
}

using KeyringUnavailableTest = SyncFixture;

TEST_F(KeyringUnavailableTest, KeepsTheKeyForTheRunAndAsksTheKeyringAgainNextTime) {
    SyncService::forgetKeyNotKeptNotice();
    FakeKeyring keyring;
    const KeyringAnswer down{
        Status::Failed, {}, QStringLiteral("The name org.freedesktop.secrets was not provided")};
    // Unlike NoKeyring, a Failed answer does not make the store memory-only, so the key is kept in
    // memory for now but the keyring is still asked on later calls.
    keyring.trouble = {down, down};  // the read, then the write
    KeyringSecretStore secretStore(keyring.call());
    SyncService sync(ui, &store, &secretStore);
    EXPECT_TRUE(sync.ensureKey());
    EXPECT_EQ(ui.toldNotKept, 1);
    EXPECT_EQ(KeyManager(&secretStore).getKey().size(), 32);  // from memory; the keyring is back
    EXPECT_FALSE(secretStore.memoryOnly());
    const int before = keyring.calls;
    EXPECT_TRUE(sync.ensureKey());
    // The second ensureKey goes back to the keyring rather than relying on memory.
    EXPECT_GT(keyring.calls, before);

    // A removal the keyring could not confirm is no reset.
    keyring.trouble = {down};
    try {
        sync.resetSyncPassphrase();
        ADD_FAILURE() << "reported a reset the keyring did not confirm";
    } catch (const SecretStoreError& e) {
        // The message names the reset failure and carries the keyring's own error text in
        // parentheses.
        EXPECT_TRUE(
            mentions(e,
                     "The sync passphrase was not reset: the system keyring reported an error (The "
                     "name org.freedesktop.secrets was not provided)."))
            << e.what();
    }
}

// The empty fake answers NotFound; remove takes that as done, without throwing and with a single
// keyring call.
TEST(KeyringStore, RemovingAnEntryThatIsNotThereIsAReset) {
    FakeKeyring keyring;
    KeyringSecretStore store(keyring.call());
    EXPECT_NO_THROW(store.remove("sync_key_hex"));
    EXPECT_EQ(keyring.calls, 1);
    EXPECT_EQ(store.read("sync_key_hex"), std::nullopt);
}
