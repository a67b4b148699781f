#pragma once

#include "behaviour.h"
#include "registerimage.h"

#include <memory>
#include <vector>

namespace vz::sim {

// One simulated instrument at one unit address: its register image and its
// behaviours. Plain storage is what happens when no behaviour claims a request.
class SimUnit
{
public:
    SimUnit(quint8 address, RegisterImage image);

    quint8 address() const { return m_address; }
    // The bus moves a unit that was given a new address (SimBus).
    void setAddress(quint8 address) { m_address = address; }
    RegisterImage &image() { return m_image; }
    const RegisterImage &image() const { return m_image; }

    // Takes ownership; returns the behaviour for the caller's further set-up.
    template <class B, class... Args>
    B &addBehaviour(Args &&...args)
    {
        auto owned = std::make_unique<B>(std::forward<Args>(args)...);
        B &ref = *owned;
        m_behaviours.push_back(std::move(owned));
        return ref;
    }
    void addBehaviour(std::unique_ptr<Behaviour> behaviour) { m_behaviours.push_back(std::move(behaviour)); }
    const std::vector<std::unique_ptr<Behaviour>> &behaviours() const { return m_behaviours; }

    // The largest function-3 count the unit answers (125 unless set; the instruments' own
    // register test reads blocks of 126).
    void setMaxReadCount(quint16 count) { m_maxReadCount = count; }
    quint16 maxReadCount() const { return m_maxReadCount; }

    // Function 3: count 1..maxReadCount() (else exception 03), every register existing (else 02).
    // Function 6: the value is stored and the request echoed (missing register: 02).
    // Any other function: exception 01, unless a behaviour takes it.
    Reply process(const QByteArray &pdu);

private:
    Reply read(const QByteArray &pdu);
    Reply write(const QByteArray &pdu);

    quint8 m_address;
    RegisterImage m_image;
    std::vector<std::unique_ptr<Behaviour>> m_behaviours;
    quint16 m_maxReadCount = 125;
};

} // namespace vz::sim
