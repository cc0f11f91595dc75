/*
 * Reads the simulator's owner accounts and delivery-agency users from one JSON file into an
 * AccountBook, then answers lookups by login id, owner number, business number and shop id with
 * linear scans over the loaded accounts. Load checks each entry as it reads and throws on the
 * first bad one, so a book is either fully built or not returned. ParseShops is shared with
 * callers that receive a new shop list, which ReplaceShops then swaps into an account. LoginData
 * turns an account back into the document form of the login answer.
 */
#include "Accounts.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tav::sim {

namespace {

// Absent, null and "" members are treated alike, because MemberText returns empty for all three;
// the message names the place and the key.
std::string Required(const Json& object, const char* key, const std::string& where) {
    const std::string text = MemberText(object, key);
    if (text.empty())
        throw std::runtime_error(where + ": \"" + key + "\" is missing");
    return text;
}

// Used for the optional shop fields: {"Shop_No":"1","Shop_Nm":"A"} gets TypeCode "17", UseYn "Y",
// Domain "qvs" and MenuKind "korean".
std::string OrDefault(const Json& object, const char* key, const char* fallback) {
    const std::string text = MemberText(object, key);
    return text.empty() ? fallback : text;
}

} // namespace

// On a fault this sets *error and returns an empty list, so callers must test error rather than
// emptiness: a valid empty array also returns empty, with error left untouched.
std::vector<ShopInfo> AccountBook::ParseShops(const Json& list, std::string* error) {
    std::vector<ShopInfo> shops;
    if (!list.is_array()) {
        *error = "shop list must be an array";
        return {};
    }
    for (const Json& item : list) {
        ShopInfo shop;
        shop.Id = MemberText(item, "Shop_No");
        shop.Name = MemberText(item, "Shop_Nm");
        if (shop.Id.empty() || shop.Name.empty()) {
            *error = "every shop needs \"Shop_No\" and \"Shop_Nm\"";
            return {};
        }
        shop.TypeCode = OrDefault(item, "Ord_Take_Ty_Cd", "17");
        shop.UseYn = OrDefault(item, "Use_Yn_Ord", "Y");
        shop.Domain = OrDefault(item, "Domain", "qvs");
        shop.MenuKind = OrDefault(item, "Menu_Kind", "korean");
        shops.push_back(std::move(shop));
    }
    return shops;
}

AccountBook AccountBook::Load(const std::filesystem::path& File) {
    std::ifstream in(File, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read account file " + File.string());
    std::stringstream text;
    text << in.rdbuf();
    const auto parsed = ParseJson(text.str());
    // A parse failure and a wrong shape share one message.
    if (!parsed || !parsed->is_object() || !(*parsed)["accounts"].is_array())
        throw std::runtime_error(File.string() + ": expected an object with an \"accounts\" array");
    const Json& root = *parsed;

    AccountBook book;
    for (const Json& item : root["accounts"]) {
        const std::string where = File.string() + ": account";
        Account account;
        account.Uid = Required(item, "uid", where);
        account.Password = Required(item, "pwd", where);
        account.OwnerNo = Required(item, "Owner_No", where);
        account.OwnerName = MemberText(item, "Owner_nm");
        account.BusinessNo = MemberText(item, "Business_No");
        std::string error;
        // An account without "Shop_List" gets no shops rather than an error.
        account.Shops = ParseShops(item.contains("Shop_List") ? item["Shop_List"] : Json::array(), &error);
        if (!error.empty())
            throw std::runtime_error(where + " " + account.Uid + ": " + error);
        // Runs before push_back, so each account is checked only against the earlier ones; the
        // first duplicate stops the whole load.
        if (book.ByUid(account.Uid) || book.ByOwner(account.OwnerNo))
            throw std::runtime_error(where + " " + account.Uid + ": id or owner number used twice");
        book.FAccounts.push_back(std::move(account));
    }
    // "crowd_users" is optional, and a non-array value is ignored rather than rejected.
    if (root.contains("crowd_users") && root["crowd_users"].is_array()) {
        for (const Json& item : root["crowd_users"])
            book.FCrowdUsers.push_back({Required(item, "username", File.string() + ": crowd user"),
                                        Required(item, "password", File.string() + ": crowd user")});
    }
    book.FDemoUid = MemberText(root, "demo_uid");
    // Without "demo_uid" the first account is the demo one; a file with no accounts leaves it
    // empty.
    if (book.FDemoUid.empty() && !book.FAccounts.empty())
        book.FDemoUid = book.FAccounts.front().Uid;
    return book;
}

const Account* AccountBook::ByUid(const std::string& uid) const {
    for (const Account& a : FAccounts)
        if (a.Uid == uid)
            return &a;
    return nullptr;
}

const Account* AccountBook::ByOwner(const std::string& ownerNo) const {
    for (const Account& a : FAccounts)
        if (a.OwnerNo == ownerNo)
            return &a;
    return nullptr;
}

// The empty key is refused because accounts without "Business_No" store an empty BusinessNo and
// would all match it.
const Account* AccountBook::ByBusinessNo(const std::string& businessNo) const {
    if (businessNo.empty())
        return nullptr;
    for (const Account& a : FAccounts)
        if (a.BusinessNo == businessNo)
            return &a;
    return nullptr;
}

// The first match in file order wins.
const Account* AccountBook::OwnerOfShop(const std::string& shopId) const {
    for (const Account& a : FAccounts)
        for (const ShopInfo& s : a.Shops)
            if (s.Id == shopId)
                return &a;
    return nullptr;
}

const ShopInfo* AccountBook::Shop(const std::string& shopId) const {
    for (const Account& a : FAccounts)
        for (const ShopInfo& s : a.Shops)
            if (s.Id == shopId)
                return &s;
    return nullptr;
}

bool AccountBook::CrowdLogin(const std::string& username, const std::string& password) const {
    for (const CrowdUser& u : FCrowdUsers)
        if (u.Username == username && SameSecret(u.Password, password))
            return true;
    return false;
}

// Returns false when no account has uid, leaving every account unchanged.
bool AccountBook::ReplaceShops(const std::string& uid, std::vector<ShopInfo> shops) {
    for (Account& a : FAccounts)
        if (a.Uid == uid) {
            a.Shops = std::move(shops);
            return true;
        }
    return false;
}

// MenuKind is not written out; it stays inside the simulator.
Json AccountBook::LoginData(const Account& account, Clock::time_point serverTime) {
    Json shops = Json::array();
    for (const ShopInfo& s : account.Shops)
        shops.push_back({{"Shop_No", s.Id},
                         {"Shop_Nm", s.Name},
                         {"Ord_Take_Ty_Cd", s.TypeCode},
                         {"Use_Yn_Ord", s.UseYn},
                         {"Domain", s.Domain}});
    return {{"Server_Time", UtcText(serverTime)},
            {"Owner_nm", account.OwnerName},
            {"Owner_No", account.OwnerNo},
            {"Business_No", account.BusinessNo},
            {"Shop_List", shops}};
}

} // namespace tav::sim
