/*
 * Starts the simulated sensor, then links COM5 to it; a failed start leaves m_error non-empty,
 * which ok() tests.
 */
#include "fixedsensor.h"

FixedSensor::FixedSensor()
{
    if (!m_sim.start(QX_SIM_PATH, {"--fixed"}, m_error)) {
        if (m_error.empty())
            m_error = "the simulated sensor did not start";
        return;
    }
    m_dir.openCom5On(m_sim.slavePath());
}
