#pragma once

#include "Common.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tav::sim {

struct ShopInfo {
    std::string Id;
    std::string Name;
    std::string TypeCode; // "17" takes orders through the desk
    std::string UseYn;    // "Y" while the shop takes orders
    std::string Domain;   // "qveatout" or "qvs"
    std::string MenuKind; // which menu the generated orders use (chicken, pizza, bunsik, korean, chinese)
};

struct Account {
    std::string Uid;
    std::string Password;
    std::string OwnerNo;
    std::string OwnerName;
    std::string BusinessNo;
    std::vector<ShopInfo> Shops;
};

struct CrowdUser {
    std::string Username;
    std::string Password;
};

// Owner accounts and delivery-agency users, read once from the data file.
class AccountBook {
public:
    // Throws std::runtime_error naming the file and the fault.
    static AccountBook Load(const std::filesystem::path& File);

    const Account* ByUid(const std::string& uid) const;
    const Account* ByOwner(const std::string& ownerNo) const;
    const Account* ByBusinessNo(const std::string& businessNo) const;
    const Account* OwnerOfShop(const std::string& shopId) const;
    const ShopInfo* Shop(const std::string& shopId) const;
    bool CrowdLogin(const std::string& username, const std::string& password) const;
    // Replaces an owner's shops (the platform changed them; the desk learns it through "MDFID").
    bool ReplaceShops(const std::string& uid, std::vector<ShopInfo> shops);

    const std::vector<Account>& Accounts() const { return FAccounts; }
    const std::string& DemoUid() const { return FDemoUid; }

    // The login and shop-list answer's "data" object.
    static Json LoginData(const Account& account, Clock::time_point serverTime);
    static std::vector<ShopInfo> ParseShops(const Json& list, std::string* error);

private:
    std::vector<Account> FAccounts;
    std::vector<CrowdUser> FCrowdUsers;
    std::string FDemoUid;
};

} // namespace tav::sim
