#pragma once
// The documents of one day: purchase invoices, production records, service invoices
// and sales orders with their invoices. A day's documents depend only on the seed and
// on the day, so every table is written by planning the days again in order; the
// running numbers live in an IdCursor that every pass advances the same way.
#include "Costs.h"
#include "Model.h"

#include <cstdint>
#include <vector>

namespace erpdb::demo {

struct IdCursor {
    int64_t notaFiscal = 1;
    int64_t notaEntrada = 1;
    int64_t itemEntrada = 1;
    int64_t contaCorrenteEstoque = 1;
    int64_t notaSaida = 1;
    int64_t itemNotaServico = 1;
    int64_t contaCorrenteProduto = 1;
    int64_t pedido = 1;
    int64_t itemPedido = 1;
    int64_t lote = 1;
    int64_t industrial = 1;
    int64_t industrialProduto = 1;
    int64_t industrialMp = 1;
    int64_t ordemProducao = 50001;
    std::vector<int64_t> exitNumber;   // next invoice number of each company (by index)
};

// A fiscal document (talvo_nfe.nota_fiscal) with its entry or exit note.
struct Invoice {
    int company;   // code
    char tipo;     // 'E' entry, 'S' exit
    bool cancelled;
    int64_t id;
    int64_t numero;
    int64_t noteId;   // nota_entrada or nota_saida
    int64_t pedido;   // exit note of an order; 0 otherwise
    int supplier;     // entry notes
    Timestamp issued;
    Timestamp moved;  // data_saida_entrada
};

struct EntryItem {
    size_t invoice;   // index into DayPlan::invoices
    int cell;
    int64_t weight, boxes, price;
    int64_t id, ledgerId;
    int64_t reversalId;   // ledger row that undoes a cancelled invoice's item; 0 otherwise
};

struct ServiceItem {
    size_t invoice;
    int cell, product;
    int64_t weight, boxes;
    int64_t id, ledgerId, reversalId;
};

struct OrderItem {
    int64_t pedido;
    bool byLot;         // shipped by lot ("L") rather than by item ("B")
    int cell, product;  // by lot: cell of the first lot
    int64_t weight, boxes, price;
    int64_t id;
    int64_t ledgerId;   // by item only
    Timestamp stockTime;   // when the goods left: the valid invoice's date
};

struct Lot {
    size_t item;   // index into DayPlan::orderItems
    int cell;
    int64_t weight, boxes;
    int64_t id;
};

struct Record {
    int line;   // index
    int company;
    int64_t id;
    Timestamp at;
};

struct ProductionRow {
    size_t record;
    int cell, product;
    int64_t weight, boxes;
    int64_t id, order;
    Timestamp consumedAt;   // consumption rows only
};

struct DayPlan {
    int day = 0;
    std::vector<Invoice> invoices;
    std::vector<EntryItem> entryItems;
    std::vector<ServiceItem> serviceItems;
    std::vector<OrderItem> orderItems;
    std::vector<Lot> lots;
    std::vector<Record> records;
    std::vector<ProductionRow> outputs;
    std::vector<ProductionRow> inputs;

    void clear();
};

// Stock sent to a cell on a day to bring it back over its reorder point: bought for
// cells that are bought, produced for cuts.
struct Refill {
    int cell;
    int64_t weight;
    int64_t boxes;
};
using Refills = std::vector<std::vector<Refill>>;   // by day

class Planner {
public:
    // `refills` (by day) may still grow while days are planned in order: a day's
    // refills must be known before the day is planned.
    Planner(const Model &model, const CostTable &costs, const Refills &refills, uint64_t seed);
    IdCursor startCursor() const;
    // Fills `plan` with the documents of `day`, numbering them from `ids`.
    void plan(int day, IdCursor &ids, DayPlan &plan) const;

private:
    struct CompanyCells {
        std::vector<int> entry;   // Raw, Resale, Supply
        std::vector<int> sale;    // Cut, Resale
        std::vector<int> lines;   // production line indexes
    };
    struct LineCells {
        std::vector<int> outputs;   // Cut
        std::vector<int> inputs;    // Raw, Supply
    };
    struct Event {
        int cell;
        int product;
        int64_t weight;
        int64_t boxes;
    };
    class DayBuilder;

    const Model &m_model;
    const CostTable &m_costs;
    const Refills &m_refills;
    uint64_t m_seed;
    std::vector<CompanyCells> m_companies;
    std::vector<LineCells> m_lines;
};

} // namespace erpdb::demo
