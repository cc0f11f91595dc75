#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace tav::test {

// An accepted order of a shop that delivers itself, paid in advance, with options and a memo.
inline nlohmann::ordered_json SampleOrder() {
    return nlohmann::ordered_json::parse(R"({
      "tranid": "2312150001", "trancode": "1", "mediaid": "M100", "domain": "qvs",
      "ordutc": "2026-12-15T03:20:00Z",
      "ordInfo": [
        {"menu": "짜장면", "opt": "곱빼기", "qnt": "2", "totalAmt": "14000", "amt": "7000",
         "submenu": [{"menu": "추가", "opt": "단무지", "amt": "500", "qnt": "1"}]},
        {"menu": "탕수육", "opt": "", "qnt": 1, "totalAmt": 18000,
         "submenu": [{"menu": "소스", "opt": "부먹", "amt": 0}]}
      ],
      "payInfo": {"pay": "32500", "vat": "2955", "sell": "29545", "prepost": "1", "method": ""},
      "dlvInfo": {"addr": "서울특별시 강남구 테헤란로 123 모락빌딩 4층 401호", "phone": "01012345678",
                  "isSecureNo": false, "memo": "문 앞에 놓아주세요"}
    })");
}

// An order of `lines` menu lines, each with one option below it.
inline nlohmann::ordered_json LongOrder(int lines) {
    auto order = SampleOrder();
    auto& items = order["ordInfo"];
    items = nlohmann::ordered_json::array();
    for (int i = 0; i < lines; ++i) {
        items.push_back({{"menu", "메뉴 이름 " + std::to_string(i + 1)},
                         {"opt", i % 2 ? "보통" : ""},
                         {"qnt", std::to_string(1 + i % 3)},
                         {"totalAmt", std::to_string(8000 + 500 * i)},
                         {"submenu", nlohmann::ordered_json::array(
                                         {{{"menu", "추가"}, {"opt", "치즈"}, {"amt", "1000"}}})}});
    }
    return order;
}

} // namespace tav::test
