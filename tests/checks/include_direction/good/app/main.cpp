#include <lanes/re/re_probes.h>
#include <ui/panel.h>
