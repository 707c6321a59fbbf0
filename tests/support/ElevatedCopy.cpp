#include "ElevatedCopy.h"

#include "Action.h"
#include "Elevate.h"
#include "Engine/RegGame.h"
#include "Win.h"

#include <gtest/gtest.h>

#include <shellapi.h>

namespace fake {

namespace {

ElevatedCopy* g_current = nullptr;

std::string textOr(const char* text, const char* none)
{
    return text ? text : none;
}

} // namespace

ElevatedCopy::ElevatedCopy(Answer answer) : answer_(answer)
{
    g_current = this;
    done_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Elevation::forceTokenElevated(0);
    Elevation::setShellExecuteFunction(shellExecute);
}

ElevatedCopy::~ElevatedCopy()
{
    Elevation::setShellExecuteFunction(nullptr);
    Elevation::forceTokenElevated(-1);
    CloseHandle(done_);
    g_current = nullptr;
}

BOOL WINAPI ElevatedCopy::shellExecute(SHELLEXECUTEINFOA* info)
{
    return g_current->start(info);
}

BOOL ElevatedCopy::start(SHELLEXECUTEINFOA* info)
{
    starts_.push_back({textOr(info->lpVerb, "<none>"), textOr(info->lpFile, ""),
                       textOr(info->lpParameters, "<none>"), textOr(info->lpDirectory, ""), info->hwnd,
                       info->fMask});
    info->hProcess = nullptr;
    if (answer_ != Answer::run) {
        SetLastError(answer_ == Answer::decline ? ERROR_CANCELLED : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!info->lpParameters)
        return TRUE; // a program that is not waited for
    pending_ = info->lpParameters;
    owner_ = info->hwnd;
    ResetEvent(done_);
    DuplicateHandle(GetCurrentProcess(), done_, GetCurrentProcess(), &info->hProcess, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    SetTimer(nullptr, 0, 20, onTimer);
    return TRUE;
}

void CALLBACK ElevatedCopy::onTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    ElevatedCopy& copy = *g_current;
    copy.ownerEnabled_ = copy.owner_ && IsWindowEnabled(copy.owner_);
    Action::Request request;
    if (Action::parse(copy.pending_.c_str(), request) == Action::Parsed::request) {
        ++copy.actionsRun_;
        // As a copy starts: with the rights to write the machine, the record from the registry
        // and the parent's drive letter. What it holds in memory afterwards is its own, so none
        // of it is left for the parent.
        bool parentInMemory = RegGame::changesKeptInMemory();
        RegGame::keepChangesInMemory(false);
        RegGame::resetToDefaults();
        RegGame::load();
        if (request.drive)
            RegGame::setSourceDrive(request.drive);
        doAction(request);
        RegGame::resetToDefaults();
        RegGame::keepChangesInMemory(parentInMemory);
    } else {
        ADD_FAILURE() << "the copy could not read its command line: " << copy.pending_;
    }
    SetEvent(copy.done_);
}

} // namespace fake
