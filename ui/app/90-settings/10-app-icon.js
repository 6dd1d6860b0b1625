/* ==========================================================================
   AppIcon: the application's icon, its own or one of five alternates
   The choice lives in local storage (`app-icon`, absent for the default)
   and reaches the window and the installed icon through set_app_icon.
   ========================================================================== */

const AppIcon = {
  list: [
    { id: 'default', name: 'Default' },
    { id: 'blur', name: 'Meadow' },
    { id: 'flower-light', name: 'Pearl' },
    { id: 'flower-dark', name: 'Midnight' },
    { id: 'text-light', name: 'Paper' },
    { id: 'text-dark', name: 'Ink' },
  ],

  current() {
    return store.get('app-icon', 'default');
  },

  set(id) {
    if (id === 'default') store.del('app-icon');
    else store.set('app-icon', id);
    return api.call('set_app_icon', { id }).catch((err) => console.error('app icon', err));
  },

  // The small picture the settings window shows for an icon.
  preview: (id) => 'assets/app-icons/' + encodeURIComponent(id) + '.png',
};
