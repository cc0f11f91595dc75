/*
 * Builds random but plausible order and rider JSON documents from fixed menus, one menu per menu
 * kind. MakeOrder draws its items through MakeItem, which adds each item's price into a total held
 * by the caller. It then derives the pay block from that total and adds a random phone number,
 * address and memo. All randomness is drawn from the mt19937_64 generator passed in, and
 * MakeRiderInfo builds the rider record for an existing tranid the same way.
 */
#include "OrderFactory.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tav::sim {

namespace {

struct Choice {
    const char* Text;
    int Price;
};

// The group name becomes the option line's "menu". A sub-option, when there is one, may be chosen
// as well, and it then nests under the add-on's line.
struct AddOn {
    const char* Group;
    Choice Item;
    Choice Sub; // a sub-option of the add-on; empty text for none
};

struct MenuItem {
    const char* Name;
    int Price;
    std::vector<Choice> Variants; // shown in parentheses after the name
};

struct Menu {
    std::vector<MenuItem> Items;
    std::vector<AddOn> AddOns;
};

// Any unknown kind, including an empty one, falls back to the Korean menu. Every item here has at
// least one variant and every menu at least one add-on, which Pick requires.
const Menu& MenuOf(const std::string& kind) {
    static const Menu chicken{{{"후라이드치킨", 18000, {{"뼈", 0}, {"순살", 2000}}},
                               {"양념치킨", 19000, {{"뼈", 0}, {"순살", 2000}}},
                               {"간장마늘치킨", 20000, {{"뼈", 0}, {"순살", 2000}}},
                               {"반반치킨", 19500, {{"후라이드+양념", 0}, {"후라이드+간장", 500}}}},
                              {{"음료", {"콜라 1.25L", 2000}, {"얼음컵 추가", 0}},
                               {"음료", {"사이다 1.25L", 2000}, {"", 0}},
                               {"사이드", {"치즈볼 5개", 4000}, {"치즈볼 10개로 변경", 3500}},
                               {"사이드", {"감자튀김", 3500}, {"케이준 시즈닝", 500}},
                               {"소스", {"양념소스 추가", 500}, {"", 0}}}};
    static const Menu pizza{{{"페퍼로니 피자", 23900, {{"L", 0}, {"R", -4000}}},
                             {"불고기 피자", 25900, {{"L", 0}, {"R", -4000}}},
                             {"포테이토 피자", 25900, {{"L", 0}, {"R", -4000}}}},
                            {{"도우", {"치즈크러스트", 3000}, {"", 0}},
                             {"사이드", {"토마토 스파게티", 6900}, {"치즈 추가", 1000}},
                             {"음료", {"콜라 1.25L", 2000}, {"", 0}},
                             {"소스", {"갈릭디핑소스", 300}, {"", 0}}}};
    static const Menu bunsik{{{"떡볶이", 4500, {{"순한맛", 0}, {"보통맛", 0}, {"매운맛", 0}}},
                              {"순대", 4500, {{"내장 섞어서", 0}, {"순대만", 0}}},
                              {"모둠튀김", 5000, {{"5개", 0}}},
                              {"참치김밥", 4500, {{"", 0}}},
                              {"라볶이", 6000, {{"보통맛", 0}, {"매운맛", 0}}}},
                             {{"토핑", {"치즈 추가", 1000}, {"모짜렐라로 변경", 500}},
                              {"토핑", {"삶은 계란 추가", 800}, {"", 0}},
                              {"음료", {"쿨피스", 1500}, {"", 0}}}};
    static const Menu chinese{{{"짜장면", 6000, {{"보통", 0}, {"곱빼기", 1000}}},
                               {"짬뽕", 7000, {{"보통", 0}, {"곱빼기", 1000}}},
                               {"탕수육", 15000, {{"소", 0}, {"중", 5000}}},
                               {"볶음밥", 7500, {{"", 0}}}},
                              {{"소스", {"탕수육 소스 따로", 0}, {"", 0}},
                               {"추가", {"군만두 5개", 4000}, {"간장 추가", 0}},
                               {"음료", {"콜라 355ml", 1500}, {"", 0}}}};
    static const Menu korean{{{"김치찌개", 8000, {{"1인분", 0}, {"2인분", 7000}}},
                              {"제육볶음", 9000, {{"보통맛", 0}, {"매운맛", 0}}},
                              {"된장찌개", 8000, {{"1인분", 0}}},
                              {"찜닭", 26000, {{"중", 0}, {"대", 8000}}}},
                             {{"추가", {"공기밥", 1000}, {"", 0}},
                              {"사리", {"당면 사리", 2000}, {"치즈 토핑", 1500}},
                              {"반찬", {"계란말이", 4000}, {"", 0}}}};
    if (kind == "chicken")
        return chicken;
    if (kind == "pizza")
        return pizza;
    if (kind == "bunsik")
        return bunsik;
    if (kind == "chinese")
        return chinese;
    return korean;
}

template <typename T>
const T& Pick(std::mt19937_64& rng, const std::vector<T>& items) {
    // Picks one element at random; the vector must not be empty, since size() - 1 would wrap.
    return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(rng)];
}

std::string Digits(std::mt19937_64& rng, int count) {
    // The digits are built one character at a time, which keeps leading zeros that a number would
    // lose.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += static_cast<char>('0' + Between(rng, 0, 9));
    return text;
}

// An option line has an empty "menu" and a quantity of 1; MakeItem fills in the group name for
// add-ons.
Json OptionLine(const char* text, int price, Json submenu = Json::array()) {
    return {{"menu", ""}, {"opt", text}, {"qnt", 1}, {"amt", price}, {"submenu", std::move(submenu)}};
}

Json MakeItem(std::mt19937_64& rng, const Menu& menu, int* total) {
    const MenuItem& item = Pick(rng, menu.Items);
    const Choice& variant = Pick(rng, item.Variants);
    // Two units only when the 1-10 roll is above 8, otherwise one.
    const int quantity = Between(rng, 1, 10) <= 8 ? 1 : 2;
    int unit = item.Price + variant.Price;
    Json submenu = Json::array();
    const int addOns = Between(rng, 0, 2);
    for (int i = 0; i < addOns; ++i) {
        const AddOn& addOn = Pick(rng, menu.AddOns);
        Json sub = Json::array();
        // Add-ons are drawn with repetition, so the same one can appear twice. An empty Sub text
        // means the add-on has no sub-option.
        if (addOn.Sub.Text[0] != '\0' && Between(rng, 0, 1) == 1) {
            sub.push_back(OptionLine(addOn.Sub.Text, addOn.Sub.Price));
            unit += addOn.Sub.Price;
        }
        Json line = OptionLine(addOn.Item.Text, addOn.Item.Price, std::move(sub));
        line["menu"] = addOn.Group;
        submenu.push_back(std::move(line));
        unit += addOn.Item.Price;
    }
    *total += unit * quantity;
    // "amt" is the base price plus the variant only, while "totalAmt" also covers add-ons and
    // quantity. Example: 양념치킨 at 19000 with 순살 at 2000, plus the 치즈볼 5개 add-on at 4000 with its
    // 3500 sub-option, gives unit 28500. With quantity 2, totalAmt and the amount added to *total
    // are 57000, while amt stays 21000.
    return {{"menu", item.Name},
            {"opt", variant.Text},
            {"qnt", quantity},
            {"amt", item.Price + variant.Price},
            {"totalAmt", unit * quantity},
            {"submenu", std::move(submenu)}};
}

std::string Phone(std::mt19937_64& rng, std::string kind) {
    // An empty kind is chosen at random: rolls up to 40 give a mobile number, 41-85 a 050 relay
    // and the rest a 090 relay. Any kind other than "050" or "090" gives an 11-digit 010 number;
    // relay numbers have 12 digits.
    if (kind.empty()) {
        const int roll = Between(rng, 1, 100);
        kind = roll <= 40 ? "mobile" : roll <= 85 ? "050" : "090";
    }
    // Relay numbers: 050X or 090X followed by eight digits.
    if (kind == "050")
        return "050" + std::to_string(Between(rng, 2, 8)) + Digits(rng, 8);
    if (kind == "090")
        return "090" + std::to_string(Between(rng, 2, 8)) + Digits(rng, 8);
    return "010" + Digits(rng, 8);
}

std::string Address(std::mt19937_64& rng) {
    static const std::vector<std::string> streets = {
        "서울특별시 강남구 테헤란로", "서울특별시 강남구 역삼로",   "서울특별시 강남구 선릉로",
        "서울특별시 강남구 논현로",   "서울특별시 서초구 서초대로", "서울특별시 강남구 도곡로"};
    static const std::vector<std::string> buildings = {"한빛빌라", "푸른마을아파트", "새봄오피스텔",
                                                       "모락타워", "햇살맨션"};
    std::string address = Pick(rng, streets) + " " + std::to_string(Between(rng, 1, 80)) + "길 " +
                          std::to_string(Between(rng, 2, 60));
    // Roll 1 adds building, block and unit, roll 2 only a floor, and roll 3 keeps the bare street
    // address. The unit is the floor followed by "0" and a digit from 1 to 4, so floor 12 and 3
    // give "1203호".
    const int kind = Between(rng, 1, 3);
    if (kind == 1)
        address += ", " + Pick(rng, buildings) + " " + std::to_string(Between(rng, 101, 112)) + "동 " +
                   std::to_string(Between(rng, 1, 25)) + "0" + std::to_string(Between(rng, 1, 4)) + "호";
    else if (kind == 2)
        address += ", " + std::to_string(Between(rng, 2, 9)) + "층";
    return address;
}

std::string Memo(std::mt19937_64& rng) {
    // The two empty entries make an empty memo two picks in nine.
    static const std::vector<std::string> memos = {"",
                                                   "",
                                                   "문 앞에 두고 벨 눌러주세요",
                                                   "아기가 자고 있어요. 노크만 해주세요",
                                                   "수저, 포크 안 주셔도 됩니다",
                                                   "덜 맵게 해주세요",
                                                   "도착하면 전화 주세요",
                                                   "공동현관 비밀번호 #1234 입니다",
                                                   "리뷰 이벤트 참여합니다! 콜라로 주세요"};
    return Pick(rng, memos);
}

std::string MaskedName(std::mt19937_64& rng) {
    static const std::vector<std::string> family = {"김", "이", "박", "최", "정", "강", "조", "윤"};
    static const std::vector<std::string> last = {"수", "민", "호", "진", "우", "연", "훈"};
    // The middle character is masked with "*", leaving the surname and the last character.
    return Pick(rng, family) + "*" + Pick(rng, last);
}

} // namespace

Json MakeOrder(std::mt19937_64& rng, const ShopInfo& shop, const std::string& tranId, Clock::time_point now,
               const OrderOptions& options) {
    const Menu& menu = MenuOf(shop.MenuKind);
    int total = 0;
    Json items = Json::array();
    // An explicit ItemCount is clamped to 1-5, so 0 becomes 1 and 9 becomes 5; without one, one to
    // three items are drawn.
    const int count = options.ItemCount ? std::clamp(*options.ItemCount, 1, 5) : Between(rng, 1, 3);
    for (int i = 0; i < count; ++i)
        items.push_back(MakeItem(rng, menu, &total));
    // Shops that deliver themselves add their own fee; platform deliveries bill it separately.
    if (shop.Domain != "qveatout") {
        // The fee is 0, 1000 or 2000, and a zero fee adds no line.
        const int fee = Between(rng, 0, 2) * 1000;
        if (fee > 0) {
            items.push_back({{"menu", "배달팁"},
                             {"opt", ""},
                             {"qnt", 1},
                             {"amt", fee},
                             {"totalAmt", fee},
                             {"submenu", Json::array()}});
            total += fee;
        }
    }
    // value_or evaluates its argument first, so the roll takes a draw from rng even when Prepaid
    // is set, and the number of draws does not depend on Prepaid.
    const bool prepaid = options.Prepaid.value_or(Between(rng, 1, 10) <= 7);
    // The total already includes VAT, so VAT is total / 11 rounded down: 22000 gives vat 2000 and
    // sell 20000, and 21000 gives 1909 and 19091.
    const int vat = total / 11;
    Json pay = {{"pay", total},
                {"vat", vat},
                {"sell", total - vat},
                {"prepost", prepaid ? "1" : "0"},
                {"method", prepaid ? "" : (Between(rng, 0, 1) == 0 ? "1" : "2")}};
    Json order = {{"tranid", tranId},
                  {"trancode", "1"},
                  {"mediaid", shop.Id},
                  {"domain", shop.Domain},
                  {"ordutc", UtcText(now)}};
    if (shop.Domain == "qveatout")
        order["minpickuptime"] = Between(rng, 1, 3) * 5;
    order["ordInfo"] = std::move(items);
    order["payInfo"] = std::move(pay);
    order["dlvInfo"] = {
        {"phone", Phone(rng, options.PhoneKind)}, {"addr", Address(rng)}, {"memo", Memo(rng)}};
    return order;
}

Json MakeRiderInfo(std::mt19937_64& rng, const std::string& tranId, Clock::time_point pickup) {
    // One record in twenty is a redelivery, which also sets redeliveryfee to 2000.
    const bool redelivery = Between(rng, 1, 20) == 1;
    // deliveryid takes the last six characters of tranId (all of it when it has six or fewer) plus
    // two random digits; a tranid ending in "000042" gives "DL000042" and two digits. The delivery
    // fee is 6-9 times 500, from 3000 to 4500.
    return {{"deliveryid", "DL" + tranId.substr(tranId.size() > 6 ? tranId.size() - 6 : 0) + Digits(rng, 2)},
            {"ridername", MaskedName(rng)},
            {"riderphoneno", "0505" + Digits(rng, 8)},
            {"messageurl", "sendbird_group_channel_" + tranId + "_" + Digits(rng, 4)},
            {"deliveryfee", Between(rng, 6, 9) * 500},
            {"redelivery", redelivery},
            {"redeliveryfee", redelivery ? 2000 : 0},
            {"pickuptime", UtcText(pickup)}};
}

} // namespace tav::sim
