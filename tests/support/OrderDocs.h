/*
 * Builds JSON documents shaped like the order server's messages: a fixed four-line new order, a
 * bare status document, and a status document that carries rider details. Each uses ordered_json,
 * which keeps keys in insertion order, so Text gives the same field order on every call and tests
 * can compare the text. RiderDoc starts from StatusDoc, and NewOrderDoc stamps its time through
 * Utc.
 */
#pragma once

// Order and status documents as the order server sends them, for store tests, helpers and benchmarks.

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <string>

namespace tav::testing {

// Converts to UTC before formatting and appends a literal Z, so a local 12:20:05 in a zone nine
// hours ahead of UTC comes out as ...T03:20:05Z.
inline std::string Utc(const QDateTime& local) {
    return local.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toStdString();
}

// A realistic new-order document (trancode "1") of a few menu lines with options.
inline nlohmann::ordered_json
NewOrderDoc(const QString& tranId, const QDateTime& orderedAt,
            const QString& phone = QStringLiteral("01012345678"),
            const QString& address = QStringLiteral("서울특별시 강남구 역삼동 123-45 테헤란빌딩 3층 301호"),
            const QString& domain = QStringLiteral("qvs")) {
    using J = nlohmann::ordered_json;
    J order = J::object();
    order["tranid"] = tranId.toStdString();
    order["trancode"] = "1";
    order["mediaid"] = "M0001";
    order["domain"] = domain.toStdString();
    order["ordutc"] = Utc(orderedAt);
    order["minpickuptime"] = "10";
    J items = J::array();
    const char* const menus[] = {"후라이드치킨", "양념치킨", "치즈볼 5개", "콜라 1.25L"};
    for (int i = 0; i < 4; ++i) {
        J item = J::object();
        item["menu"] = menus[i];
        item["opt"] = i == 0 ? "순살 변경" : "";
        item["qnt"] = std::to_string(1 + i % 2);
        item["amt"] = std::to_string(18000 - i * 3000);
        item["totalAmt"] = std::to_string((18000 - i * 3000) * (1 + i % 2));
        J sub = J::array();
        // Only the first two lines get an option entry; the others keep an empty array, so every
        // line has a submenu key.
        if (i < 2) {
            J option = J::object();
            option["menu"] = "";
            option["opt"] = "뼈 없는 순살로 변경 (+2,000원)";
            option["qnt"] = "1";
            option["amt"] = "2000";
            sub.push_back(option);
        }
        item["submenu"] = sub;
        items.push_back(item);
    }
    order["ordInfo"] = items;
    J pay = J::object();
    pay["pay"] = "57000";
    pay["vat"] = "5182";
    pay["sell"] = "51818";
    pay["prepost"] = "1";
    pay["method"] = "2";
    order["payInfo"] = pay;
    J dlv = J::object();
    dlv["phone"] = phone.toStdString();
    dlv["addr"] = address.toStdString();
    dlv["memo"] = "문 앞에 두고 벨 눌러주세요. 아이가 자고 있어요.";
    order["dlvInfo"] = dlv;
    return order;
}

// A status document (trancode other than "1").
inline nlohmann::ordered_json StatusDoc(const QString& tranId, const char* tranCode,
                                        const char* mediaId = "M0001") {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["tranid"] = tranId.toStdString();
    doc["trancode"] = tranCode;
    doc["mediaid"] = mediaId;
    return doc;
}

inline nlohmann::ordered_json RiderDoc(const QString& tranId, const char* tranCode, const char* riderPhone) {
    // Starts from a status document with the default media id and adds the rider object under
    // eatoutinfo.
    nlohmann::ordered_json doc = StatusDoc(tranId, tranCode);
    nlohmann::ordered_json rider = nlohmann::ordered_json::object();
    rider["deliveryid"] = "D77001";
    rider["ridername"] = "라이더";
    rider["riderphoneno"] = riderPhone;
    rider["deliveryfee"] = "3000";
    doc["eatoutinfo"] = rider;
    return doc;
}

// Compact dump, with no spaces or indentation, in insertion order.
inline QString Text(const nlohmann::ordered_json& doc) {
    return QString::fromStdString(doc.dump());
}

} // namespace tav::testing
