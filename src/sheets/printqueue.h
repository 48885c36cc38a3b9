// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The printer queue a worksheet goes to. Qt's own print path reports a rejected job as printed,
// so the page is handed to the queue here, where a refusal can be told to the user.
namespace printqueue {

// Why the queue cannot take a job now (stopped, or refusing jobs); empty when it can.
QString problem(const QString& printer);

// Sends a PDF file as one job; empty on success, else the queue's reason.
QString submit(const QString& printer, const QString& pdfFile, const QString& title);

}  // namespace printqueue
