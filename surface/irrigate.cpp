#include "surface/irrigate.h"

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/module_not_supported.h"

irrigationclass::irrigationclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                                 const std::string& name, const model_context& ctx,
                                 irrigation_type_class* table)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "irrigate"), name, ctx),
      irrigation_table(table),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0) return;
    fq::CaptureStatus(status, [&] {
        if (method != 0) status = fq::RefuseActiveModule(*this, "irrigation model");
    });
}

void irrigationclass::SetQg(runoff_array qg) {
    if (method != 0) Qg = qg;
}

irrigation_withdrawal_table irrigationclass::GetSurfaceWaterDemand() {
    return method != 0 ? withdrawal : nullptr;
}

void irrigationclass::SetRiverflowTable(riverflow_record* table) {
    if (method != 0) riverflow = table;
}

void irrigationclass::SetMaxirrig(irrigation_supply_array m, irrigation_supply_array from_reservoirs) {
    if (method == 0) return;
    if (m == nullptr || from_reservoirs == nullptr) {
        *out << "if irrigation is modelled, also routing has to be modelled!"
             << (m == nullptr ? "\n(Adress of array maxirrig[] is NULL\n"
                              : "\n(Adress of array maxirrigFromReservoirs[] is NULL\n");
        throw 60;
    }
    maxirrig = m;
    maxirrig_from_reservoirs = from_reservoirs;
}

void irrigationclass::SetRoutingTarget(routing_target* t) {
    if (method == 0) return;
    if (t == nullptr) {
        *out << "if irrigation is modelled, also routing has to be modelled! "
             << "\n(Adress of array routing-target is NULL)\n";
        throw 60;
    }
    target = t;
}

void irrigationclass::SetAbfrel(abfrel* a) {
    if (method == 0) return;
    if (a == nullptr) {
        *out << "if irrigation is modelled, also routing has to be modelled!"
             << " \n(Adress of array abfrel is NULL)\n";
        throw 60;
    }
    area = a;
}

void irrigationclass::LinkTracerStorage() {}

void irrigationclass::Release() {
    Qg = nullptr;
    withdrawal = nullptr;
    riverflow = nullptr;
    maxirrig = maxirrig_from_reservoirs = nullptr;
    target = nullptr;
    area = nullptr;
    teilmodellklasse::Release();
}
