#pragma once

// The process-wide GDI+ session, started on first use and kept until the
// process ends (shutting it down while another window still draws would
// break that window). False when GDI+ cannot be started.
bool UiEnsureGdiplus();
