// The version the update check found, to be announced in the top bar. The
// updates panel sets it; the frame only shows it.

class UpdateNotice {
  version = $state<string | null>(null);
}

export const updateNotice = new UpdateNotice();
