#include "project/CModelWiring.h"

#include "link/CLinkClient.h"
#include "link/CLinkClientMgr.h"
#include "project/COutPutMgr.h"
#include "project/CReplyApplier.h"
#include "project/globals.h"

namespace {

int outputSwitchType()
{
    return g_outPutMgr ? g_outPutMgr->m_nSwitchType : 0;
}

} // namespace

void CModelWiring::connectLinks()
{
    static CReplyApplier applier;
    CLinkClient::setReplySink(&applier);
    setSwitchTypeSource(&outputSwitchType);
    CLinkClient::setTitleTexts(&uiText);
}

void CModelWiring::disconnectLinks()
{
    CLinkClient::setReplySink(nullptr);
    setSwitchTypeSource(nullptr);
    CLinkClient::setTitleTexts(nullptr);
}
