// The transactions' own state: what they are built on and the reply buffer they reuse.
#include "transactions/transactions.h"

Transactions::Transactions(Form& form, SerialControl& port, LinkState& link)
    : m_form(form), m_port(port), m_link(link)
{
    m_reply.reserve(SerialControl::kReceiveBufferSize);
}
